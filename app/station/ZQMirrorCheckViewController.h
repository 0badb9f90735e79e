#pragma once
// The mirror check page: seven full-screen patterns for the mirror station, whose camera inspects the
// display through them. The page advances by itself every 2.5 s, keeps the screen at full
// brightness, lets the operator swipe between the patterns and leaves with a double tap. It answers
// no station command.
#include "app/sharedui/ZQBaseViewController.h"
#include "app/station/ZQBrightnessRamp.h"
#include "app/station/ZQMirrorView.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Timer.h"

#include <functional>
#include <memory>
#include <vector>

class ZQMirrorCheckViewController : public ZQBaseViewController {
public:
    static constexpr double kInterval = 2.5;
    static constexpr double kSwipeDistance = 10;

    ZQMirrorCheckViewController();
    ~ZQMirrorCheckViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool prefersHomeIndicatorAutoHidden() const { return true; }

    void initUI();
    void timerSelector();
    void doubleClick();
    void adjustBrightness();
    void graduallySetBrightness(double target, std::function<void()> completeBlock = {});
    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void touchesEnded(const host::ui::TouchSet& touches, const host::ui::Event& event) override;

    int currentIndex() const { return m_currentIndex; }
    const std::shared_ptr<host::ui::View>& contentView() const { return m_contentView; }
    const std::vector<std::shared_ptr<ZQMirrorView>>& viewArray() const { return m_viewArray; }
    double appBrightness() const { return m_appBrightness; }
    bool timerRunning() const { return m_timer && m_timer->isValid(); }

private:
    void show(int index);

    std::shared_ptr<host::ui::View> m_contentView;
    std::vector<std::shared_ptr<ZQMirrorView>> m_viewArray;
    int m_currentIndex = 0;
    std::unique_ptr<host::Timer> m_timer;
    double m_appBrightness = 0;
    std::shared_ptr<ZQBrightnessRamp> m_queue;
    host::ui::Point m_touchStart;
    host::ObserverToken m_activeObserver;
};
