/*
 * Maps a failure code and an optional reason to a message and shows it in the error overlay. The
 * checks run in a fixed order, so specific codes take precedence over the numeric ranges.
 */
#include "app/sharedui/FailedToast.h"

#include "app/core/Util.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/ZQBundle.h"

#include <fmt/format.h>

namespace {

constexpr std::string_view kNoNetwork =
    "APP没有网络连接，请去[设置]->[Dorvane]，打开所有权限；或者[设置]->[蜂窝移动网络]->[Dorvane]打开网络权限";

// An empty reason counts as none.
std::string reasonOr(std::optional<std::string_view> reason, std::string fallback)
{
    if (reason && !reason->empty())
        return std::string(*reason);
    return fallback;
}

} // namespace

std::string failedToastMessage(std::int32_t code, std::optional<std::string_view> reason)
{
    const std::string suffix = fmt::format("({})", code);
    if (code == 901)
        return ZQLocalized("手机系统时间不准确，请先去设置里面修改系统时间，修改正确后再回收。") + suffix;
    // Every negative code is treated as a lost network connection.
    if (code < 0 || code == 100008)
        return ZQLocalized(kNoNetwork) + suffix;
    // Codes 0 to 99999, except 901, use the reason or a prefix that is not passed through
    // localization.
    if (code <= 99999)
        return reasonOr(reason, "错误号：") + suffix;
    switch (code) {
    case 100002: return reasonOr(reason, ZQLocalized("网络或服务器错误：")) + suffix;
    case 100003: return reasonOr(reason, ZQLocalized("访问服务器超时：")) + suffix;
    case 100004: return reasonOr(reason, ZQLocalized("服务器错误：")) + suffix;
    case 100005:
    case 100007: return reasonOr(reason, ZQLocalized("错误信息，请重试：")) + suffix;
    case 100009:
        // Only this case returns the reason without the code suffix.
        if (reason && !reason->empty())
            return std::string(*reason);
        return fmt::format("{}：{} \n{}", ZQLocalized("品牌：iPhone 型号"), Util::platformIdentifierString(),
                           ZQLocalized("未匹配到型号，请联系管理员进行维护"));
    // Example: 123456 with no reason gives the localized unknown-error text followed by
    // "(123456)".
    default: return reasonOr(reason, ZQLocalized("未知错误：")) + suffix;
    }
}

void showFailedToast(std::int32_t code, std::optional<std::string_view> reason)
{
    HUDCategory::showErrorWithStatus(failedToastMessage(code, reason), 2.0);
}
