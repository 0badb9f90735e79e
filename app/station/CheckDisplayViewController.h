#pragma once
// The display check page: the whole screen in one flat colour, so that dead pixels, tints and uneven
// brightness show. The operator steps through white, blue and grey by tapping (the fourth tap
// leaves); a station drives it instead with its display commands (colour and brightness, leave)
// while it is visible, however it was opened. Brightness goes to full while the page is shown and
// back to where it was when it goes.
#include "app/station/ZQBrightnessRamp.h"
#include "host/foundation/NotificationCenter.h"
#include "host/graphics/Color.h"
#include "host/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {
class Button;
class Label;
} // namespace host::ui

class CheckDisplayViewController : public host::ui::ViewController {
public:
    static constexpr const char* kDefaultStationColor = "#00BFFF";

    CheckDisplayViewController();
    ~CheckDisplayViewController() override;

    // Opened by a station command: the tip and the close button stay hidden.
    bool triggerBySocket() const { return m_triggerBySocket; }
    void setTriggerBySocket(bool value) { m_triggerBySocket = value; }
    // Before loading: leave the close button out.
    bool hideCloseBtn() const { return m_hideCloseBtn; }
    void setHideCloseBtn(bool value) { m_hideCloseBtn = value; }
    int changeColorTimes() const { return m_changeColorTimes; }
    double appBrightness() const { return m_appBrightness; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }
    bool prefersHomeIndicatorAutoHidden() const { return true; }

    // A tap anywhere: the next colour, the fourth one leaves.
    void changeColor();
    // The close button: dismissed when presented, else popped.
    void backButtonPressed();
    // The station's display commands (observer of "Handle_PZHZ_Operation").
    void handlePZHZOperation(const host::Notification& notification);
    // Uploads the log under the station's serial number, up to three times; the station's reply
    // does not wait for it.
    static void uploadLog(const std::string& serialNo, const std::vector<std::uint8_t>& header);
    // "#RRGGBB" (every "#" removed when the text starts with one) to an opaque colour; further digits
    // are ignored and a pair that is missing or not hexadecimal gives 0.
    static host::ui::Color hexColor(std::string_view text);
    void graduallySetBrightness(double target, std::function<void()> completeBlock);
    void isPhotoBoxAndHideElement();

    // Operations nothing calls.
    static std::string randomString(int length);
    static bool compareColor(const host::ui::Color& a, const host::ui::Color& b) { return a == b; }

    const std::shared_ptr<host::ui::Label>& tipLabel() const { return m_tipLabel; }
    const std::shared_ptr<host::ui::Button>& backBtn() const { return m_backBtn; }
    const std::shared_ptr<ZQBrightnessRamp>& queue() const { return m_queue; }

private:
    void leave(std::function<void()> afterwards);

    bool m_triggerBySocket = false;
    bool m_hideCloseBtn = false;
    int m_changeColorTimes = 0;
    double m_appBrightness = 0;
    std::shared_ptr<ZQBrightnessRamp> m_queue = ZQBrightnessRamp::create();
    std::shared_ptr<host::ui::Label> m_tipLabel;
    std::shared_ptr<host::ui::Button> m_backBtn;
    host::ObserverToken m_pzhzObserver;
};
