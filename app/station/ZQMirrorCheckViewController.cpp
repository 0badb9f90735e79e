/*
 * Shows the mirror patterns one at a time in a full-screen content view and cycles them on a
 * main-run-loop timer while holding the screen at full brightness. viewWillAppear records the
 * brightness it finds and ramps to 1.0. viewDidDisappear ramps back to that value and removes the
 * observer and the timer.
 */
#include "app/station/ZQMirrorCheckViewController.h"

#include "host/device/Handset.h"
#include "host/device/HandsetApplication.h"
#include "host/foundation/Log.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"
#include "host/ui/Touch.h"

#include <cmath>

using namespace host::ui;

ZQMirrorCheckViewController::ZQMirrorCheckViewController() { setClassName("ZQMirrorCheckViewController"); }

ZQMirrorCheckViewController::~ZQMirrorCheckViewController()
{
    LOG_INFO("{}", "-[ZQMirrorCheckViewController dealloc]");
}

void ZQMirrorCheckViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    Application::shared().setIdleTimerDisabled(true);
    initUI();
    // Captured weakly because the repeating timer and the notification observer must not keep the
    // page alive after it is popped. Once the page is gone, their blocks do nothing.
    std::weak_ptr<ZQMirrorCheckViewController> weak = sharedAs<ZQMirrorCheckViewController>();
    m_timer = host::Timer::scheduled(host::Seconds(kInterval), true, [weak](host::Timer&) {
        if (auto self = weak.lock())
            self->timerSelector();
    }, &host::RunLoop::main());
    // Returning from the background can bring a lowered screen, so brightness is checked again
    // each time the application becomes active.
    m_activeObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationDidBecomeActiveNotification), [weak](const host::Notification&) {
            if (auto self = weak.lock())
                self->adjustBrightness();
        });
}

void ZQMirrorCheckViewController::viewWillAppear(bool animated)
{
    ZQBaseViewController::viewWillAppear(animated);
    LOG_INFO("ZQMirrorCheckViewController -- will appear");
    // Recorded before the ramp so that viewDidDisappear can ramp back to the brightness the user
    // had.
    m_appBrightness = host::device::Handset::current().brightness();
    LOG_INFO("页面初始亮度：{:f}", m_appBrightness);
    graduallySetBrightness(1.0);
    Application::shared().setStatusBarHidden(true);
}

void ZQMirrorCheckViewController::viewDidDisappear(bool animated)
{
    ZQBaseViewController::viewDidDisappear(animated);
    LOG_INFO("viewDidDisappear, 恢复亮度");
    graduallySetBrightness(m_appBrightness);
    Application::shared().setStatusBarHidden(false);
    m_activeObserver.remove();
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void ZQMirrorCheckViewController::initUI()
{
    auto& screen = Screen::main();
    m_contentView = View::create(Rect{0, 0, screen.width(), screen.height()});
    view()->addSubview(m_contentView);
    std::weak_ptr<ZQMirrorCheckViewController> weak = sharedAs<ZQMirrorCheckViewController>();
    auto doubleTap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& r) {
        if (r.state() != GestureState::Ended)
            return;
        if (auto self = weak.lock())
            self->doubleClick();
    });
    doubleTap->setNumberOfTapsRequired(2);
    m_contentView->addGestureRecognizer(doubleTap);
    // Every pattern view is built once, up front, and reused; show only swaps which one is the
    // content view's subview.
    for (int i = 0; i < ZQMirrorView::kPatternCount; ++i)
        m_viewArray.push_back(ZQMirrorView::initWithFrame(m_contentView->bounds(), i));
    show(0);
    // The content view covers the whole screen, so the navigation bar is brought in front of it
    // and then hidden together with its separator line.
    view()->bringSubviewToFront(navView().get());
    navView()->setHidden(true);
    navSeptaorLine()->setHidden(true);
}

void ZQMirrorCheckViewController::show(int index)
{
    m_currentIndex = index;
    // The subviews are copied first because removeFromSuperview changes the list being iterated.
    // Afterwards only the chosen pattern remains.
    for (const auto& v : std::vector<ViewPtr>(m_contentView->subviews()))
        v->removeFromSuperview();
    m_contentView->addSubview(m_viewArray[index]);
}

void ZQMirrorCheckViewController::timerSelector()
{
    // Wraps from the last pattern back to the first. Brightness is rechecked on every tick as well
    // as on activation.
    int next = (m_currentIndex + 1) % ZQMirrorView::kPatternCount;
    LOG_INFO("timer 当前屏幕亮度：{:f}", host::device::Handset::current().brightness());
    adjustBrightness();
    show(next);
}

void ZQMirrorCheckViewController::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (!touches.empty())
        m_touchStart = touches.front()->location(m_contentView.get());
    ZQBaseViewController::touchesBegan(touches, event);
}

void ZQMirrorCheckViewController::touchesEnded(const TouchSet& touches, const Event& event)
{
    ZQBaseViewController::touchesEnded(touches, event);
    if (touches.empty())
        return;
    // Only horizontal travel counts. A move under 10 points is ignored, a rightward swipe steps
    // back and a leftward one steps forward, and neither wraps past the first or last pattern.
    double dx = touches.front()->location(m_contentView.get()).x - m_touchStart.x;
    if (std::fabs(dx) < kSwipeDistance)
        return;
    // The timer keeps its own pace: a swipe only moves to the neighbouring pattern.
    if (dx > 0 && m_currentIndex > 0)
        show(m_currentIndex - 1);
    else if (dx < 0 && m_currentIndex < ZQMirrorView::kPatternCount - 1)
        show(m_currentIndex + 1);
}

void ZQMirrorCheckViewController::doubleClick()
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

// The 0.02 tolerance leaves small drift alone: 0.985 stays as it is, while 0.97 ramps back to 1.0.
void ZQMirrorCheckViewController::adjustBrightness()
{
    // Someone lowered the screen: back to full, so the station's camera sees the same light.
    if (host::device::Handset::current().brightness() < 1.0 - 0.02)
        graduallySetBrightness(1.0);
}

void ZQMirrorCheckViewController::graduallySetBrightness(double target, std::function<void()> completeBlock)
{
    // The ramp is created on first use and then reused, so every later change goes through the
    // same object.
    if (!m_queue)
        m_queue = ZQBrightnessRamp::create();
    m_queue->graduallySetBrightness(target, std::move(completeBlock));
}
