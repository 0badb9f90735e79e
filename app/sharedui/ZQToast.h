#pragma once
// The pass/fail card a manual test shows when a verdict is in: a white card with a tick or a cross
// and "功能正常" / "功能异常" (or a message of the caller's), shown centred on a view for a moment.
#include "host/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class ZQToast {
public:
    ZQToast() = delete;

    static constexpr long kPass = 1;
    static constexpr long kFail = 2;

    static void showPassIn(host::ui::View& view) { showPassIn(view, 0.5); }
    static void showPassIn(host::ui::View& view, double duration);
    static void showFailIn(host::ui::View& view) { showFailIn(view, 0.5); }
    static void showFailIn(host::ui::View& view, double duration);
    // Shows at once for a second, even over toasts already on screen: it switches the toast
    // facility's queue off for good.
    static void showToastWithType(long type, std::optional<std::string> msg, host::ui::View& view);
    // The 120 x 108 card; types other than pass and fail give the bare card.
    static std::shared_ptr<host::ui::View> customViewWith(long type, std::optional<std::string> message);
};
