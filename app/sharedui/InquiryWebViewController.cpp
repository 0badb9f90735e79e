/*
 * Shows one web page inside a navigation stack. viewDidLoad sets the title and installs the close
 * item and the web view, then loads the stored address. Both are built lazily on first access and
 * then kept. The controller is the web view's navigation and UI delegate through weak references,
 * and the close button reaches it weakly too, so neither keeps the controller alive.
 */
#include "app/sharedui/InquiryWebViewController.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "host/ui/Button.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

using namespace host::ui;

void InquiryWebViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    navigationItem().title = m_titleString;
    view()->setBackgroundColor(Color::white(0.8981));
    navigationItem().leftBarButtonItem = backBarItem();
    view()->addSubview(wkWebView());
    wkWebView()->loadRequest(m_urlString);
    if (auto* nav = navigationController())
        nav->updateNavigationBar();
}

void InquiryWebViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The bar colour is set on every appearance, so it also holds after returning from another
    // screen that changed it.
    if (auto* nav = navigationController())
        nav->navigationBar().setBarTintColor(Color::white());
}

const std::shared_ptr<BarButtonItem>& InquiryWebViewController::backBarItem()
{
    if (!m_backBarItem) {
        auto button = std::make_shared<Button>(ButtonType::Custom, Rect{0, 0, 50, 25});
        button->setImage(ColorfulImage::kvbBundleImageNamed("close"), ControlStates::Normal);
        // The -30 left inset moves the close image to the left within its 50-point-wide button.
        button->setImageEdgeInsets({0, -30, 0, 0});
        button->setAdjustsImageWhenHighlighted(false);
        // weak_from_this is empty until a shared_ptr owns the controller; in that case the cast
        // gives null and taps do nothing.
        std::weak_ptr<InquiryWebViewController> weak =
            std::dynamic_pointer_cast<InquiryWebViewController>(weak_from_this().lock());
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = weak.lock())
                self->backItemAction();
        });
        m_backBarItem = BarButtonItem::withCustomView(button);
        m_backBarItem->setTintColor(ColorCategory::zq_colorWithHexString("333333"));
    }
    return m_backBarItem;
}

const std::shared_ptr<WebView>& InquiryWebViewController::wkWebView()
{
    if (!m_wkWebView) {
        const Rect screen = Screen::main().bounds();
        // The view spans the full screen width and stands 64 points shorter than the screen.
        m_wkWebView = std::make_shared<WebView>(Rect{0, 0, screen.width(), screen.height() - 64});
        auto self = std::dynamic_pointer_cast<InquiryWebViewController>(weak_from_this().lock());
        // The delegates are weak references; if no shared_ptr owns the controller, they are empty.
        m_wkWebView->setNavigationDelegate(std::weak_ptr<WebViewNavigationDelegate>(self));
        m_wkWebView->setUIDelegate(std::weak_ptr<WebViewUIDelegate>(self));
    }
    return m_wkWebView;
}

void InquiryWebViewController::backItemAction()
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
}
