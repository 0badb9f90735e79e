#pragma once
// A plain screen that shows one web page under a title, with a close button at the left of the
// navigation bar. Set the title and the address before the view loads; the page loads once.
#include "host/ui/BarButtonItem.h"
#include "host/ui/ViewController.h"
#include "host/ui/WebView.h"

#include <memory>
#include <string>

class InquiryWebViewController : public host::ui::ViewController,
                                 public host::ui::WebViewNavigationDelegate,
                                 public host::ui::WebViewUIDelegate {
public:
    const std::string& titleString() const { return m_titleString; }
    void setTitleString(std::string title) { m_titleString = std::move(title); }
    const std::string& urlString() const { return m_urlString; }
    void setUrlString(std::string url) { m_urlString = std::move(url); }

    const std::shared_ptr<host::ui::BarButtonItem>& backBarItem();
    void setBackBarItem(std::shared_ptr<host::ui::BarButtonItem> item) { m_backBarItem = std::move(item); }
    const std::shared_ptr<host::ui::WebView>& wkWebView();
    void setWkWebView(std::shared_ptr<host::ui::WebView> view) { m_wkWebView = std::move(view); }

    // Back to the previous screen.
    void backItemAction();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::string m_titleString;
    std::string m_urlString;
    std::shared_ptr<host::ui::BarButtonItem> m_backBarItem;
    std::shared_ptr<host::ui::WebView> m_wkWebView;
};
