#pragma once
// A progress overlay of one view (beside the screen-wide status overlay, HUD): a dark rounded box with
// an activity indicator (indeterminate mode) or text only (text mode), a label and a details label of
// any number of lines. The box sits at the view's centre moved by the offset and is kept inside the
// view's margins, so an offset of kMaxOffset puts it at the bottom edge. Showing and hiding fade over
// 0.3 seconds when animated; a hidden overlay leaves its view. Delays run on the run loop's clock.
#include "host/foundation/RunLoop.h"
#include "host/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace host::ui {

class ActivityIndicatorView;
class Label;

enum class ProgressHUDMode { Indeterminate = 0, Text = 5 };

class ProgressHUD : public View {
public:
    static constexpr double kMaxOffset = 1000000;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kMargin = 20;

    ProgressHUD();
    ~ProgressHUD() override;

    // A new overlay over the whole view, added on top of it and shown.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(View& view, bool animated);
    // The overlays on the view (those still in it), oldest first.
    static std::vector<ProgressHUD*> hudsForView(const View& view);

    ProgressHUDMode mode() const { return m_mode; }
    void setMode(ProgressHUDMode mode);
    const std::shared_ptr<Label>& label() const { return m_label; }
    const std::shared_ptr<Label>& detailsLabel() const { return m_detailsLabel; }
    const std::shared_ptr<View>& bezelView() const { return m_bezel; }
    Point offset() const { return m_offset; }
    void setOffset(Point offset);

    void showAnimated(bool animated);
    void hideAnimated(bool animated);
    // Hides after the delay (a later show or hide cancels it).
    void hideAnimated(bool animated, double afterDelay);
    // Shown and not on its way out.
    bool isShown() const { return m_shown; }

    void layoutSubviews() override;

private:
    void cancelDelayedHide();

    ProgressHUDMode m_mode = ProgressHUDMode::Indeterminate;
    Point m_offset{0, 0};
    bool m_shown = false;
    RunLoop::TaskId m_hideTask = 0;
    std::shared_ptr<View> m_bezel;
    std::shared_ptr<ActivityIndicatorView> m_indicator;
    std::shared_ptr<Label> m_label;
    std::shared_ptr<Label> m_detailsLabel;
};

} // namespace host::ui
