#pragma once
// The consent card: on a dimmed backdrop, the service agreement and privacy policy (a page of the
// bundle in the in-app language) with "不同意" and "同意并继续". Declining ends the application at once
// (status 0) and stores nothing; accepting removes the view, stores "PrivacyPolicyKey" = YES and calls
// agree. The caller creates it with the area the backdrop covers and adds it as a subview.
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"
#include "host/ui/WebView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view PrivacyPolicyKey = "PrivacyPolicyKey";

class PrivacyPolicyView : public host::ui::View {
public:
    explicit PrivacyPolicyView(const host::ui::Rect& frame);
    static std::shared_ptr<PrivacyPolicyView> initWithFrame(const host::ui::Rect& frame);

    // The page's file name for the in-app language (without ".html").
    static std::string pageName();
    // The page's path in the bundle; empty when it is missing.
    static std::string filePath();

    void okBtnClicked();
    void denyBtnClicked();

    const std::function<void()>& agree() const { return m_agree; }
    void setAgree(std::function<void()> agree) { m_agree = std::move(agree); }

    const std::shared_ptr<host::ui::View>& card() const { return m_card; }
    const std::shared_ptr<host::ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<host::ui::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<host::ui::Button>& denyButton() const { return m_denyButton; }
    const std::shared_ptr<host::ui::Button>& okButton() const { return m_okButton; }

private:
    void build();

    std::function<void()> m_agree;
    std::shared_ptr<host::ui::View> m_card;
    std::shared_ptr<host::ui::Label> m_titleLabel;
    std::shared_ptr<host::ui::WebView> m_webView;
    std::shared_ptr<host::ui::Button> m_denyButton;
    std::shared_ptr<host::ui::Button> m_okButton;
};
