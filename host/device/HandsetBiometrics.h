#pragma once
// The biometric sensor of the simulated phone: what kind it is, whether the policy can be evaluated,
// and evaluations by the profile's scripted outcome (answered on the global queue, as the platform does).
#include "host/device/HandsetProfile.h"
#include "host/foundation/Guarded.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::device {

class HandsetBiometrics {
public:
    explicit HandsetBiometrics(const HandsetProfile& profile);

    bool canCreateAuthenticationContext() const;
    BiometryType type() const;
    // Nothing when the biometric policy can be evaluated, else the platform's error code.
    std::optional<int> canEvaluatePolicyError() const;
    // The scripted outcome reaches completion on the global queue: (success, error code or 0).
    void evaluatePolicy(std::string reason, std::function<void(bool success, int errorCode)> completion);
    std::vector<std::string> evaluationReasons() const;

    void store(HandsetProfile& into) const;
    ErrorOr<void> overlay(const nlohmann::json& patch);

private:
    struct State {
        Biometrics biometrics;
        std::vector<std::string> reasons;
    };
    Guarded<State> m_state;
};

} // namespace host::device
