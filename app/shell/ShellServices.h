#pragma once
// What the shell hands to screens of libraries that it makes by class name and does not link to
// (the quality-check screen, the operator-number scanner, the report screen, the station pairing
// screen) and the permission prompts of the station set-up. The application's main library installs
// the parts at start-up as those libraries provide them; a part that is not installed is skipped
// with a log line, and the screen opens as its class made it.
#include <functional>
#include <memory>
#include <string>

namespace host::ui {
class ViewController;
}
class ZQQCRobotViewModel;

struct LastReportValues {
    std::string isConverted;
    std::string errorString;
    std::string uuid;
    std::string touch3DVerification;
};

class ShellServices {
public:
    // ZQQualityCheckController: robotViewModel and isTarvoNewFlow.
    std::function<void(host::ui::ViewController&, const std::shared_ptr<ZQQCRobotViewModel>&, bool isTarvoNewFlow)>
        configureQualityCheck;
    // ScanCodeViewController: isTarvoNewFlow.
    std::function<void(host::ui::ViewController&, bool isTarvoNewFlow)> configureScanner;
    // TestReportResultViewController opened for the last report (isLast YES).
    std::function<void(host::ui::ViewController&, const LastReportValues&)> configureLastReport;
    // DeviceIpQrViewController: pageType.
    std::function<void(host::ui::ViewController&, int pageType)> configurePairing;
    // ZQAuthManager's prompts at station set-up: microphone, camera, location, local network; each
    // completion gets the granted flag (the local network has none).
    std::function<void(std::function<void(bool)>)> authMic;
    std::function<void(std::function<void(bool)>)> authVideo;
    std::function<void(std::function<void(bool)>)> authLocation;
    std::function<void()> authLocalNetwork;

    // The services of the current AppEnvironment.
    static ShellServices& current();
};
