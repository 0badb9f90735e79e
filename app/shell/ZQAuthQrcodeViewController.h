#pragma once
// Operator QR authorisation: shows the code that a member of staff scans, polls the server every 2 s
// until it reports the code authorised, then records the authorisation and resumes the start-up chain
// (the start screen pops this screen once the model has been matched). An expired or refused code is
// veiled and can be replaced by a fresh one. A second card points people who are not staff to the
// inspection assistant app.
//
// Polling: the first check goes out on the first run-loop pass after the view has loaded, then one
// every 2.0 s, with at most one check in flight. A reply counts only while polling with the token it
// was sent for, so one authorisation records and announces once. The timer holds the screen weakly:
// polling ends when the screen leaves its navigation stack, but goes on while its menu's screens
// cover it.
#include "app/sharedui/ZQBaseViewController.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Timer.h"
#include "host/ui/ActivityIndicatorView.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/PopupMenu.h"
#include "host/ui/ScrollView.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Plain setting: YES once a member of staff has authorised this phone (the chain removes it again).
inline constexpr std::string_view ZQAuthorizedKey = "ZQAuthorizedKey";

class ZQAuthQrcodeViewController : public ZQBaseViewController, public host::ui::PopupMenuDelegate {
public:
    // Where the assistant app is downloaded (a placeholder host of ours; only the path is fixed).
    static constexpr std::string_view kDefaultAssistantDownloadUrl = "https://assistant.pellano.example/check";

    enum class State { Polling, Paused, Refreshing, Authorised };

    ZQAuthQrcodeViewController();
    ~ZQAuthQrcodeViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    double getStatusBarHeight() override;

    void initTimer();
    void timerHandler();
    // 200: authorised; anything else: pause and veil.
    void checkPassport(std::int64_t code);
    void refreshQrCode();
    void updateQrcode(const std::optional<nlohmann::json>& authData);
    void goToDowloadPage();
    void popupMenuDidSelect(host::ui::PopupMenu& menu, int index) override;

    // The assistant's page: the setting "ZQAssistantDownloadUrl" when it holds a text, else the default.
    static std::string assistantDownloadUrl();

    const nlohmann::json& authData() const { return m_authData; }
    void setAuthData(nlohmann::json data) { m_authData = std::move(data); }
    State state() const { return m_state; }
    bool isPolling() const { return m_timer && m_timer->isValid() && !m_timer->isPaused(); }

    const std::shared_ptr<host::ui::ImageView>& qrCodeImgView() const { return m_qrCodeImgView; }
    const std::shared_ptr<host::ui::View>& refreshView();
    const std::shared_ptr<host::ui::View>& completeView();
    const std::shared_ptr<host::ui::ActivityIndicatorView>& activityIndicatorView();

private:
    std::weak_ptr<ZQAuthQrcodeViewController> weakSelf();
    void buildPage();
    void showMoreMenu();
    void drawCode();
    void stopTimer();

    nlohmann::json m_authData = nlohmann::json::object();
    std::unique_ptr<host::Timer> m_timer;
    State m_state = State::Polling;
    bool m_checkInFlight = false;

    std::shared_ptr<host::ui::ScrollView> m_scrollView;
    std::shared_ptr<host::ui::View> m_authCard;
    std::shared_ptr<host::ui::ImageView> m_qrCodeImgView;
    std::shared_ptr<host::ui::View> m_refreshView;
    std::shared_ptr<host::ui::View> m_completeView;
    std::shared_ptr<host::ui::ActivityIndicatorView> m_activityIndicatorView;
};
