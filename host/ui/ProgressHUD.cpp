/*
 * Builds the overlay as a clear full-size view holding a dark rounded bezel, which holds an
 * indicator, a title label and a details label, and starts it at alpha zero. Showing fades alpha
 * to one. Hiding fades to zero and then removes the view from its superview. A delayed hide is a
 * run-loop task that any later show or hide cancels. layoutSubviews stacks the visible parts,
 * sizes the bezel around them and places it at the centre moved by the clamped offset.
 */
#include "host/ui/ProgressHUD.h"

#include "host/ui/ActivityIndicatorView.h"
#include "host/ui/Label.h"

#include <algorithm>

namespace host::ui {

namespace {
constexpr double kPadding = 20;   // inside the box
constexpr double kSpacing = 4;    // between the box's parts
constexpr double kMinBoxSide = 0; // the box is as small as its content
} // namespace

ProgressHUD::ProgressHUD()
{
    setBackgroundColor(std::nullopt);
    m_bezel = std::make_shared<View>();
    m_bezel->setBackgroundColor(Color(0, 0, 0, 0.8));
    m_bezel->layer()->setCornerRadius(5);
    m_bezel->setClipsToBounds(true);
    addSubview(m_bezel);
    m_indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    m_indicator->setColor(Color::white());
    m_indicator->startAnimating();
    m_bezel->addSubview(m_indicator);
    m_label = std::make_shared<Label>();
    m_label->setFont(Font::system(16, FontWeight::Bold));
    m_label->setTextColor(Color::white());
    m_label->setTextAlignment(TextAlignment::Center);
    m_bezel->addSubview(m_label);
    m_detailsLabel = std::make_shared<Label>();
    m_detailsLabel->setFont(Font::system(12, FontWeight::Bold));
    m_detailsLabel->setTextColor(Color::white());
    m_detailsLabel->setTextAlignment(TextAlignment::Center);
    m_detailsLabel->setNumberOfLines(0);
    m_bezel->addSubview(m_detailsLabel);
    // Starts transparent so showAnimated can fade in from zero.
    setAlpha(0);
}

ProgressHUD::~ProgressHUD() { cancelDelayedHide(); }

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View& view, bool animated)
{
    auto hud = std::make_shared<ProgressHUD>();
    hud->setFrame(view.bounds());
    hud->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    view.addSubview(hud);
    hud->showAnimated(animated);
    return hud;
}

std::vector<ProgressHUD*> ProgressHUD::hudsForView(const View& view)
{
    std::vector<ProgressHUD*> found;
    for (auto& sub : view.subviews())
        if (auto* hud = dynamic_cast<ProgressHUD*>(sub.get()))
            found.push_back(hud);
    return found;
}

void ProgressHUD::setMode(ProgressHUDMode mode)
{
    m_mode = mode;
    // Text mode hides the indicator; layoutSubviews also leaves it out of the stack in every mode
    // but Indeterminate.
    m_indicator->setHidden(mode != ProgressHUDMode::Indeterminate);
    setNeedsLayout();
}

void ProgressHUD::setOffset(Point offset)
{
    m_offset = offset;
    setNeedsLayout();
}

void ProgressHUD::cancelDelayedHide()
{
    if (m_hideTask) {
        if (auto* loop = RunLoop::current())
            loop->cancel(m_hideTask);
        m_hideTask = 0;
    }
}

void ProgressHUD::showAnimated(bool animated)
{
    cancelDelayedHide();
    m_shown = true;
    setHidden(false);
    setNeedsLayout();
    layoutIfNeeded();
    if (animated)
        View::animate(kAnimationDuration, [this] { setAlpha(1); });
    else
        setAlpha(1);
}

void ProgressHUD::hideAnimated(bool animated)
{
    cancelDelayedHide();
    if (!m_shown)
        return;
    m_shown = false;
    std::weak_ptr<View> weak = sharedView();
    auto done = [weak](bool) {
        auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
        // The m_shown check lets a show during the fade keep the overlay in its view, and the weak
        // pointer lets an overlay already released skip the removal.
        if (self && !self->m_shown)
            self->removeFromSuperview();
    };
    if (animated) {
        View::animate(kAnimationDuration, [this] { setAlpha(0); }, done);
    } else {
        setAlpha(0);
        done(true);
    }
}

void ProgressHUD::hideAnimated(bool animated, double afterDelay)
{
    cancelDelayedHide();
    std::weak_ptr<View> weak = sharedView();
    // The task captures only a weak pointer, so an overlay released before the delay drops the
    // hide. Clearing m_hideTask first keeps hideAnimated from cancelling the task that is running.
    m_hideTask = RunLoop::main().postAfter(Seconds(afterDelay), [weak, animated] {
        if (auto self = std::static_pointer_cast<ProgressHUD>(weak.lock())) {
            self->m_hideTask = 0;
            self->hideAnimated(animated);
        }
    });
}

void ProgressHUD::layoutSubviews()
{
    View::layoutSubviews();
    const Rect b = bounds();
    // Example: a view 320 wide gives 320 - 40 - 40 = 240 for content; the result is never
    // negative.
    const double maxContent = std::max(0.0, b.width() - 2 * kMargin - 2 * kPadding);

    struct Part {
        View* view;
        Size size;
    };
    std::vector<Part> parts;
    if (m_mode == ProgressHUDMode::Indeterminate)
        parts.push_back({m_indicator.get(), {37, 37}});
    auto measure = [&](Label& l) {
        if (l.text().empty())
            return;
        Size s = l.sizeThatFits({maxContent, 1e9});
        parts.push_back({&l, {std::min(s.width, maxContent), s.height}});
    };
    // Empty labels are hidden and left out of the stack, so a text-mode overlay with no text gets
    // a bezel of padding only, 40 by 40.
    m_label->setHidden(m_label->text().empty());
    m_detailsLabel->setHidden(m_detailsLabel->text().empty());
    measure(*m_label);
    measure(*m_detailsLabel);

    double width = 0, height = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        width = std::max(width, parts[i].size.width);
        // Spacing goes only between parts: heights 37 and 20 give 37 + 4 + 20 = 61, and a box 61 +
        // 40 = 101 tall.
        height += parts[i].size.height + (i ? kSpacing : 0);
    }
    Size box{std::max(kMinBoxSide, width + 2 * kPadding), std::max(kMinBoxSide, height + 2 * kPadding)};
    // Centre moved by the offset, kept inside the margins (the maximum offset reaches the edge).
    double maxX = std::max(0.0, (b.width() - box.width) / 2 - kMargin);
    double maxY = std::max(0.0, (b.height() - box.height) / 2 - kMargin);
    // Example: a 480-tall view and a 101-tall box give maxY = (480 - 101) / 2 - 20 = 169.5, so any
    // offset.y of 169.5 or more leaves the box 20 points above the bottom edge.
    double dx = std::clamp(m_offset.x, -maxX, maxX);
    double dy = std::clamp(m_offset.y, -maxY, maxY);
    m_bezel->setFrame({(b.width() - box.width) / 2 + dx, (b.height() - box.height) / 2 + dy, box.width, box.height});
    double y = kPadding;
    for (auto& part : parts) {
        part.view->setFrame({(box.width - part.size.width) / 2, y, part.size.width, part.size.height});
        y += part.size.height + kSpacing;
    }
}

} // namespace host::ui
