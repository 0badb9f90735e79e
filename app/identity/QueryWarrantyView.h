#pragma once
// The warranty lookup on the vendor's public coverage page, without showing the page: a 1 x 1 web
// view loads it and is driven by script, while our own form (the nib "WarrantyHolder") takes the
// serial number and the captcha. The result panel says whether more than 30 days of coverage remain
// and until when; continue hands the result code to the creator. No screen opens it; a screen may
// place it over itself.
//
// Only ASCII letters and digits are written into the page's fields (the scripts carry the text as it
// is, so anything else could run as script); other text is refused as the page would refuse it.
// Answers that cannot be read (no "：", no second line, not a "yyyy年MM月dd日" date) and a page that
// does not load end as an unreadable result: the operator chooses the period by hand.
#include "app/identity/WarrantyHolder.h"
#include "host/ui/View.h"
#include "host/ui/WebView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The address of the vendor's coverage page ("/hk/zh/?sn=") on the host of app_config.plist's
// "ServerHosts" → "WarrantyLookup" (every host follows the single server when one is set).
std::string warrantyLookupPageURL();

class QueryWarrantyView : public host::ui::View, public host::ui::WebViewNavigationDelegate {
public:
    static constexpr std::int32_t kNotValidResult = 2075;
    static constexpr int kWarrantyDays = 30;
    static constexpr double kInsertErrorSeconds = 3.0;
    static constexpr double kPageErrorSeconds = 3.0;
    static constexpr double kUnreadableSeconds = 2.0;
    static constexpr double kCaptchaWaitSeconds = 3.0;

    using DoNextBlock = std::function<void(std::int32_t result)>;

    // initWithFrame: builds the form and the web view and starts loading the page.
    static std::shared_ptr<QueryWarrantyView> initWithFrame(const host::ui::Rect& frame);
    QueryWarrantyView();

    host::ui::WebView& webView();
    bool isInWarranty() const { return m_isInWarranty; }
    std::int32_t warrantyResult() const { return m_warrantyResult; }
    void setDoNextBlock(DoNextBlock block) { m_doNextBlock = std::move(block); }
    const std::shared_ptr<WarrantyHolder>& holder() const { return m_holder; }

    // Button actions.
    void changeCode();
    void showTime();
    void goToSelectView();
    void continueBtnAction();
    void toSystemCenter();

    // The result.
    void getTimeAction();
    // The end-date text of the result-text answer (its second line, after "："); nothing when the
    // answer has no such part.
    static std::optional<std::string> getTimeString(const std::string& answer);
    void showResultView(const std::string& dateText);
    void showDetailView();

    void didFinishNavigation(host::ui::WebView&) override;
    void didFailNavigation(host::ui::WebView&, const std::string& error) override;
    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;

private:
    void build();
    void readCaptcha();
    void loadCaptcha(const std::string& address);
    void unreadable();
    void checkErrorElement(int index, const char* message);
    void evaluate(const std::string& script,
                  std::function<void(QueryWarrantyView& self, const nlohmann::json& value, bool failed)> then);

    std::shared_ptr<host::ui::WebView> m_webView;
    std::shared_ptr<WarrantyHolder> m_holder;
    std::shared_ptr<host::ui::View> m_dimView;
    bool m_isInWarranty = false;
    std::int32_t m_warrantyResult = 0;
    DoNextBlock m_doNextBlock;
};
