#pragma once
// The permission helper (ZQAuthManager of the operator-access screens, above this library): what the
// station's permission step and the station set-up of the home screen ask of it. The application
// installs it at start-up.
#include <functional>
#include <string_view>

class ZQAuthManaging {
public:
    static constexpr std::string_view kSeamName = "ZQAuthManaging";
    virtual ~ZQAuthManaging() = default;

    // 0 to 3: the camera, microphone and location (when in use) permissions not granted.
    virtual int unauthorizedCount() = 0;
    // Starts the permission request chain (microphone, camera, location).
    virtual void requestAuth() = 0;
    // The prompts of the station set-up; each completion gets the granted flag.
    virtual void authMic(std::function<void(bool granted)> completion) = 0;
    virtual void authVideo(std::function<void(bool granted)> completion) = 0;
    virtual void authLocation(std::function<void(bool granted)> completion) = 0;
    // Touches the local network so that the system asks for local-network access.
    virtual void authLocalNetwork() = 0;
};
