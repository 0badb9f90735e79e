/*
 * Answers the biometric questions from the profile's Biometrics under a lock and records the
 * reason given with each evaluation. evaluatePolicy settles its outcome at once under the lock and
 * hands it to the completion later on the global queue.
 */
#include "host/device/HandsetBiometrics.h"

#include "host/device/HandsetFacility.h"

namespace host::device {

HandsetBiometrics::HandsetBiometrics(const HandsetProfile& profile) : m_state(State{profile.biometrics, {}}) {}

bool HandsetBiometrics::canCreateAuthenticationContext() const
{
    return m_state.with([](const State& s) { return s.biometrics.contextAvailable; });
}

BiometryType HandsetBiometrics::type() const
{
    return m_state.with([](const State& s) { return s.biometrics.type; });
}

std::optional<int> HandsetBiometrics::canEvaluatePolicyError() const
{
    return m_state.with([](const State& s) { return s.biometrics.canEvaluateError; });
}

void HandsetBiometrics::evaluatePolicy(std::string reason, std::function<void(bool, int)> completion)
{
    int code = m_state.with([&](State& s) {
        // The reason is recorded before any check, so failed evaluations and calls without a
        // completion are still listed.
        s.reasons.push_back(std::move(reason));
        const auto& b = s.biometrics;
        // The checks run in order: with no context the fixed code -6 wins, then the can-evaluate
        // error, then the scripted evaluation error. Success is code 0.
        if (!b.contextAvailable)
            return -6;
        if (b.canEvaluateError)
            return *b.canEvaluateError;
        if (b.evaluationError)
            return *b.evaluationError;
        return 0;
    });
    // Without a completion the evaluation is only recorded.
    if (!completion)
        return;
    bool success = code == 0;
    // The completion runs on the global queue, never before this call returns, and gets copies of
    // the outcome.
    DispatchQueue::global().async([success, code, completion = std::move(completion)] { completion(success, code); });
}

std::vector<std::string> HandsetBiometrics::evaluationReasons() const
{
    return m_state.with([](const State& s) { return s.reasons; });
}

void HandsetBiometrics::store(HandsetProfile& into) const
{
    into.biometrics = m_state.with([](const State& s) { return s.biometrics; });
}

ErrorOr<void> HandsetBiometrics::overlay(const nlohmann::json& patch)
{
    return overlayPart(
        m_state, patch, [](const State& s, HandsetProfile& p) { p.biometrics = s.biometrics; },
        [](const HandsetProfile& p, State& s) { s.biometrics = p.biometrics; });
}

} // namespace host::device
