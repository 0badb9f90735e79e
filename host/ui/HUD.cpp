/*
 * Runs the status overlay as one object per AppEnvironment. present builds the window tree once,
 * stores the kind, text, progress and image, and lays out the box; for success, error, info and
 * image kinds it also posts a self-dismiss task on the main run loop. hide clears the state at
 * once, fades the window out over 0.15 s, and hides it from a posted task. Posted tasks do not
 * capture this: they look up the singleton through the current environment and skip that work when
 * no environment exists. One dismiss id and one fade id are tracked, and present cancels both.
 */
#include "host/ui/HUD.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/TextEncoding.h"
#include "host/graphics/GraphicsContext.h"
#include "host/ui/ActivityIndicatorView.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"
#include "host/ui/ShapeLayer.h"

#include <algorithm>
#include <cmath>

namespace host::ui {

namespace {

// Pictograms for success, error and info when no image is set: drawn, so the overlay never shows empty.
ImagePtr drawnSymbol(HUDKind kind, const Color& color)
{
    // The 28-point canvas matches the indicator size that layout uses for non-activity kinds.
    ImageContext ctx({28, 28}, Screen::main().scale());
    auto& gc = ctx.context();
    BezierPath p;
    switch (kind) {
    case HUDKind::Success:
        p.moveTo({4, 15});
        p.addLineTo({11, 22});
        p.addLineTo({24, 7});
        break;
    case HUDKind::Error:
        p.moveTo({6, 6});
        p.addLineTo({22, 22});
        p.moveTo({22, 6});
        p.addLineTo({6, 22});
        break;
    // Info and any other kind get a vertical stroke with a separate one-point segment above it.
    default:
        p.moveTo({14, 12});
        p.addLineTo({14, 23});
        p.moveTo({14, 5});
        p.addLineTo({14, 6});
        break;
    }
    p.lineWidth = 3;
    p.lineCap = LineCap::Round;
    p.lineJoin = LineJoin::Round;
    gc.setStrokeColor(color);
    gc.strokePath(p);
    return std::make_shared<Image>(ctx.image());
}

// The overlay's window: full screen, passing touches through unless a mask blocks them.
class HUDWindow : public Window {
public:
    bool blocks = false;
    // When not blocking, this returns null for every point, including the box, so touches reach
    // whatever lies below. When blocking, every point is claimed, and the window itself is
    // returned when the base hit test finds nothing.
    View* hitTest(Point point, const Event* event) override
    {
        View* hit = Window::hitTest(point, event);
        if (!blocks && hit == this)
            return nullptr;
        return blocks ? (hit ? hit : this) : nullptr;
    }
};

class MaskView : public View {
public:
    HUDMaskType mask = HUDMaskType::None;
    // None and Clear draw nothing, but Clear still blocks touches through the window's blocks
    // flag. Black and Gradient both draw flat translucent black, and Gradient is lighter.
    void draw(GraphicsContext& gc, const Rect&) const override
    {
        if (mask == HUDMaskType::Black) {
            gc.setFillColor(Color(0, 0, 0, 0.5));
            gc.fillRect(bounds());
        } else if (mask == HUDMaskType::Gradient) {
            gc.setFillColor(Color(0, 0, 0, 0.35));
            gc.fillRect(bounds());
        }
    }
};

} // namespace

HUD::HUD() = default;

// Cancels a pending self-dismiss task, but only while an environment exists to cancel it through.
HUD::~HUD() { cancelTimers(); }

HUD& HUD::shared() { return host::AppEnvironment::current().singleton<HUD>(); }

// Replaces any pending self-dismiss with one that fires after the delay, with negative delays run
// at zero. m_scheduled keeps the raw value. The completion reaches hide only if an environment
// exists when the timer fires.
void HUD::dismissWithDelay(double seconds, std::function<void()> completion)
{
    HUD& hud = shared();
    hud.cancelTimers();
    hud.m_scheduled = seconds;
    hud.m_dismissTask = host::RunLoop::main().postAfter(host::Seconds(std::max(0.0, seconds)), [completion] {
        if (auto* env = host::AppEnvironment::currentOrNull()) {
            HUD& h = env->singleton<HUD>();
            h.m_dismissTask = 0;
            h.hide(completion);
        }
    });
}

// Counts UTF-16 units. A 20-unit status gives 20 × 0.06 + 0.5 = 1.7 s, which is raised to the 5 s
// default minimum. A 100-unit status gives 6.5 s, which is then capped by the maximum.
double HUD::displayDuration(const std::string& status) const
{
    double chars = static_cast<double>(host::TextEncoding::utf16Length(status));
    double d = std::max(chars * 0.06 + 0.5, m_minimumDismiss);
    return std::min(d, m_maximumDismiss);
}

void HUD::cancelTimers()
{
    auto* env = host::AppEnvironment::currentOrNull();
    // With no environment nothing is cancelled, but the id is still cleared.
    if (m_dismissTask && env)
        env->mainLoop().cancel(m_dismissTask);
    m_dismissTask = 0;
}

void HUD::build()
{
    // Builds once; later overlays reuse the same window and subviews.
    if (m_window)
        return;
    auto w = std::make_shared<HUDWindow>();
    w->setSystemOverlay(true);
    w->setWindowLevel(WindowLevel::Alert + 1);
    // The mask must stay the window's first subview, because layout finds it by position and casts
    // it.
    auto mask = std::make_shared<MaskView>();
    mask->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    mask->setFrame(w->bounds());
    mask->setAccessibilityIdentifier("hud.mask");
    w->addSubview(mask);
    m_box = std::make_shared<View>();
    m_box->layer()->setCornerRadius(14);
    m_box->setAccessibilityIdentifier("hud");
    w->addSubview(m_box);
    m_spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Large);
    m_box->addSubview(m_spinner);
    m_imageView = std::make_shared<ImageView>();
    m_imageView->setContentMode(ContentMode::ScaleAspectFit);
    m_box->addSubview(m_imageView);
    m_ring = std::make_shared<View>();
    m_ringLayer = ShapeLayer::create();
    m_ringLayer->setFillColor(std::nullopt);
    m_ringLayer->setLineWidth(2);
    m_ringLayer->setLineCap(LineCap::Round);
    m_ring->layer()->addSublayer(m_ringLayer);
    m_box->addSubview(m_ring);
    m_label = std::make_shared<Label>();
    m_label->setFont(Font::system(15));
    m_label->setNumberOfLines(0);
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setAccessibilityIdentifier("hud.status");
    m_box->addSubview(m_label);
    m_window = w;
}

void HUD::layout()
{
    bool dark = m_style == HUDStyle::Dark;
    Color fg = dark ? Color::white() : Color::black();
    m_box->setBackgroundColor(dark ? Color(0, 0, 0, 0.8) : Color(1, 1, 1, 0.95));
    m_label->setTextColor(fg);
    m_spinner->setColor(fg);
    m_ringLayer->setStrokeColor(fg);
    // This depends on build having added the mask before any other subview.
    auto* maskView = static_cast<MaskView*>(m_window->subviews().front().get());
    maskView->mask = m_mask;
    static_cast<HUDWindow*>(m_window.get())->blocks = m_mask != HUDMaskType::None;

    m_label->setText(m_status);
    m_label->setHidden(m_status.empty());
    // The text wraps at 200 points with no line limit. An empty status measures as zero, so no gap
    // is reserved for the label.
    Size text = m_status.empty() ? Size{} : m_label->sizeThatFits({200, 0});
    double contentWidth = std::max(text.width, 28.0);
    double width = std::max(100.0, contentWidth + 24);
    double indicator = m_kind == HUDKind::Activity ? 37 : 28;
    // For an 60×18 text with the activity kind: width is max(100, 60 + 24) = 100, and height is 12
    // + 37 + 8 + 18 + 12 = 87, which is raised to 100.
    double height = 12 + indicator + (text.height > 0 ? 8 + text.height : 0) + 12;
    height = std::max(100.0, height);
    Rect screen = m_window->bounds();
    m_box->setFrame({(screen.width() - width) / 2, (screen.height() - height) / 2, width, height});
    // Centres the indicator and label together as one block. With height 100, indicator 37 and
    // text 18, top = (100 − 37 − 26) / 2 = 18.5, and the label starts at 63.5.
    double top = (height - indicator - (text.height > 0 ? 8 + text.height : 0)) / 2;
    Rect indicatorRect{(width - indicator) / 2, top, indicator, indicator};
    m_spinner->setFrame(indicatorRect);
    m_imageView->setFrame(indicatorRect);
    m_ring->setFrame(indicatorRect);
    m_ringLayer->setFrame(m_ring->bounds());
    // A full-turn arc starting at the top, inset 2 points for the 2-point line. The stored −1 of
    // non-progress kinds clamps to an empty stroke.
    m_ringLayer->setPath(BezierPath::arc({indicator / 2, indicator / 2}, indicator / 2 - 2, -M_PI / 2, 3 * M_PI / 2, true));
    m_ringLayer->setStrokeEnd(std::clamp(m_progress, 0.0, 1.0));
    m_label->setFrame({(width - text.width) / 2, top + indicator + 8, text.width, text.height});

    bool spinning = m_kind == HUDKind::Activity;
    if (spinning)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    m_ring->setHidden(m_kind != HUDKind::Progress);
    // Only the four image-bearing kinds show the image view; Activity, Progress and Hidden keep it
    // hidden.
    m_imageView->setHidden(!(m_kind == HUDKind::Success || m_kind == HUDKind::Error || m_kind == HUDKind::Info ||
                             m_kind == HUDKind::Image));
    m_imageView->setImage(m_shownImage);
}

void HUD::present(HUDKind kind, const std::string& status, ImagePtr image, double progress)
{
    build();
    cancelTimers();
    // A fade still pending from an earlier hide is cancelled, so its task and completion do not
    // run against the new overlay.
    if (m_fadeTask) {
        host::RunLoop::main().cancel(m_fadeTask);
        m_fadeTask = 0;
    }
    m_kind = kind;
    m_status = status;
    // Progress is kept only for the Progress kind; every other kind stores −1.
    m_progress = kind == HUDKind::Progress ? progress : -1;
    Color fg = m_style == HUDStyle::Dark ? Color::white() : Color::black();
    switch (kind) {
    case HUDKind::Success: m_shownImage = m_successImage ? m_successImage : drawnSymbol(kind, fg); break;
    case HUDKind::Error: m_shownImage = m_errorImage ? m_errorImage : drawnSymbol(kind, fg); break;
    case HUDKind::Info: m_shownImage = m_infoImage ? m_infoImage : drawnSymbol(kind, fg); break;
    case HUDKind::Image: m_shownImage = std::move(image); break;
    default: m_shownImage = nullptr; break;
    }
    layout();
    // Alpha is reset without animation, so an interrupted fade-out cannot leave the window partly
    // transparent.
    View::performWithoutAnimation([&] { m_window->setAlpha(1); });
    m_window->setHidden(false);
    m_window->layoutIfNeeded();
    // −1 means the overlay stays; timed kinds overwrite it with their display duration.
    m_scheduled = -1;
    bool timed = kind == HUDKind::Success || kind == HUDKind::Error || kind == HUDKind::Info || kind == HUDKind::Image;
    if (timed) {
        double d = displayDuration(status);
        m_scheduled = d;
        m_dismissTask = host::RunLoop::main().postAfter(host::Seconds(d), [] {
            if (auto* env = host::AppEnvironment::currentOrNull()) {
                HUD& h = env->singleton<HUD>();
                h.m_dismissTask = 0;
                h.hide({});
            }
        });
    }
}

void HUD::hide(std::function<void()> completion)
{
    cancelTimers();
    m_scheduled = -1;
    // Hiding when nothing is shown still delivers the completion, but it is posted to the main run
    // loop rather than called directly.
    if (m_kind == HUDKind::Hidden || !m_window) {
        if (completion)
            host::RunLoop::main().post(completion);
        return;
    }
    m_kind = HUDKind::Hidden;
    m_status.clear();
    m_progress = -1;
    m_spinner->stopAnimating();
    // Gone for the application at once; the picture fades out over 0.15 s.
    static_cast<HUDWindow*>(m_window.get())->blocks = false;
    View::animate(0.15, [&] { m_window->setAlpha(0); });
    m_fadeTask = host::RunLoop::main().postAfter(host::Seconds(0.15), [completion] {
        if (auto* env = host::AppEnvironment::currentOrNull()) {
            HUD& h = env->singleton<HUD>();
            h.m_fadeTask = 0;
            // The window is hidden only if nothing was presented during the fade. The completion
            // runs either way, even with no environment.
            if (h.m_kind == HUDKind::Hidden && h.m_window)
                h.m_window->setHidden(true);
        }
        if (completion)
            completion();
    });
}

} // namespace host::ui
