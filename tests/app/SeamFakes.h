/*
 * Supplies recording fakes for the interfaces that AppSeam resolves, so a library can be tested
 * without the application. Each fake keeps every call it gets in public fields and answers with
 * values the test sets in advance. installFake makes the fake, hands it to
 * AppSeam<Interface>::install, and returns the same shared_ptr, so the test reads what the code
 * under test did through it. Constructing a SeamFakes installs all six fakes at once, in member
 * order.
 */
#pragma once
// Recording stand-ins for what the libraries above lend to the ones below (AppSeam), for the tests of
// a library that runs without the application around it. Each install() puts a fresh fake into the
// current environment and returns it for the test to read and steer.
#include "app/core/AppSeam.h"
#include "app/core/ZQUsageEvents.h"
#include "app/request/VeltraLogUploader.h"
#include "app/request/VeltraRequestFingerprint.h"
#include "app/request/VeltraRequestOverlays.h"
#include "app/station/ZQAuthManaging.h"
#include "app/station/ZQStationReports.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Fake must derive from Interface for the shared_ptr to convert. The seam and the test share
// ownership, so the fake stays readable for as long as the test holds the pointer.
template <class Fake, class Interface>
std::shared_ptr<Fake> installFake()
{
    auto fake = std::make_shared<Fake>();
    AppSeam<Interface>::install(fake);
    return fake;
}

struct FakeUsageEvents : ZQUsageEvents {
    // One entry per track call, in arrival order, with the properties copied as they were passed.
    std::vector<std::pair<int, nlohmann::json>> events;
    void track(int kind, const nlohmann::json& properties) override { events.emplace_back(kind, properties); }
    static std::shared_ptr<FakeUsageEvents> install() { return installFake<FakeUsageEvents, ZQUsageEvents>(); }
};

struct FakeRequestOverlays : VeltraRequestOverlays {
    // Text and duration of each showError call. The two counters below let a test check that every
    // progress shown was hidden again.
    std::vector<std::pair<std::string, double>> errors;
    int progressShown = 0;
    int progressHidden = 0;
    std::vector<std::vector<std::string>> alerts; // title, message, button

    void showError(const std::string& text, double seconds) override { errors.emplace_back(text, seconds); }
    void showProgress() override { ++progressShown; }
    void hideProgress() override { ++progressHidden; }
    void showAlert(const std::string& title, const std::string& message, const std::string& button) override
    {
        alerts.push_back({title, message, button});
    }
    std::vector<std::string> messageCards;
    void showMessageCard(const std::string& text) override { messageCards.push_back(text); }
    static std::shared_ptr<FakeRequestOverlays> install() { return installFake<FakeRequestOverlays, VeltraRequestOverlays>(); }
};

struct FakeFingerprint : VeltraRequestFingerprint {
    // Left unset, headerFields answers an empty JSON object, so a request gets no extra header
    // fields.
    std::function<nlohmann::json(const std::string&, const std::string&)> answer;
    nlohmann::json headerFields(const std::string& userAgent, const std::string& url) override
    {
        return answer ? answer(userAgent, url) : nlohmann::json::object();
    }
    static std::shared_ptr<FakeFingerprint> install() { return installFake<FakeFingerprint, VeltraRequestFingerprint>(); }
};

struct FakeLogUploader : VeltraLogUploader {
    std::vector<std::pair<std::string, int>> uploads;
    // While set, every upload succeeds with this URL and no error. Set to nullopt, the completion
    // gets no URL and the error "upload failed".
    std::optional<std::string> url = std::string("http://logs.example/log.zip");
    void uploadLog(const std::string& hint, int kind, Completion completion) override
    {
        uploads.emplace_back(hint, kind);
        // The completion runs before uploadLog returns, so the caller sees the result on the same
        // call stack.
        if (completion)
            completion(url, url ? std::nullopt : std::optional<std::string>("upload failed"));
    }
    static std::shared_ptr<FakeLogUploader> install() { return installFake<FakeLogUploader, VeltraLogUploader>(); }
};

struct FakeStationReports : ZQStationReports {
    // Returned unchanged by every aiReport call.
    nlohmann::json body = nlohmann::json::object();
    std::vector<nlohmann::json> sent;
    // The callbacks are kept, not called, so each send stays pending until the test invokes its
    // callback with the outcome it wants.
    std::vector<Done> inFlight;
    nlohmann::json aiReport() override { return body; }
    void sendAiReport(const nlohmann::json& report, Done done) override
    {
        sent.push_back(report);
        inFlight.push_back(std::move(done));
    }
    static std::shared_ptr<FakeStationReports> install() { return installFake<FakeStationReports, ZQStationReports>(); }
};

struct FakeAuthManager : ZQAuthManaging {
    // The count unauthorizedCount reports. requests counts the requestAuth calls.
    int missing = 0;
    int requests = 0;
    std::vector<std::string> prompts;
    int unauthorizedCount() override { return missing; }
    void requestAuth() override { ++requests; }
    // The answer callback is dropped, so a caller waiting on it never hears back. Only the kind of
    // prompt is recorded.
    void authMic(std::function<void(bool)>) override { prompts.emplace_back("mic"); }
    void authVideo(std::function<void(bool)>) override { prompts.emplace_back("video"); }
    void authLocation(std::function<void(bool)>) override { prompts.emplace_back("location"); }
    void authLocalNetwork() override { prompts.emplace_back("localNetwork"); }
    static std::shared_ptr<FakeAuthManager> install() { return installFake<FakeAuthManager, ZQAuthManaging>(); }
};

// Every seam of the libraries below the shell, with its fake.
struct SeamFakes {
    // Default member initializers run in declaration order, so the seams are replaced in this
    // order when a SeamFakes is built.
    std::shared_ptr<FakeUsageEvents> usageEvents = FakeUsageEvents::install();
    std::shared_ptr<FakeRequestOverlays> overlays = FakeRequestOverlays::install();
    std::shared_ptr<FakeFingerprint> fingerprint = FakeFingerprint::install();
    std::shared_ptr<FakeLogUploader> logUploader = FakeLogUploader::install();
    std::shared_ptr<FakeStationReports> stationReports = FakeStationReports::install();
    std::shared_ptr<FakeAuthManager> auth = FakeAuthManager::install();
};

} // namespace testsupport
