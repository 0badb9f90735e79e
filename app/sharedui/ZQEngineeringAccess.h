#pragma once
// The hidden ways into the engineering mode and the log viewers: the access codes (settings of the
// bundle, so a site can be given its own), the code prompt, and the opener that presents the
// engineering screen over the top-most screen. Typed codes are never logged.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host::ui {
class ViewController;
}

inline constexpr std::string_view kDebugViewControllerClass = "ZQDebugViewController";

class ZQEngineeringAccess {
public:
    // "EngineeringAccessCode" and "LogAccessCode" of the bundle's settings; the built-in codes when absent.
    static std::string engineeringAccessCode();
    static std::string logAccessCode();
    static bool isEngineeringAccessCode(std::string_view typed);
    static bool isLogAccessCode(std::string_view typed);

    // The "输入密码" alert with one number field, presented from presenter; confirmed calls onConfirm
    // with the typed text, "取消" closes it.
    static void promptForCode(host::ui::ViewController& presenter, std::function<void(const std::string&)> onConfirm);

    // Presents a new engineering screen (a navigation controller without its bar around it) over the
    // top-most screen, unless the top-most screen already is one; answers the screen presented, or null
    // when nothing opened. An engineering screen that this build lacks is logged and nothing opens.
    // The device-information screen's hidden entry and the floating badge both open it here.
    static std::shared_ptr<host::ui::ViewController> openEngineeringMode();
};
