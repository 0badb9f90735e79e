/*
 * Checks InquiryWebViewController, created by name through the class registry and pushed onto a
 * navigation controller. It loads its URL once, shows its title with white bar colours under a
 * close button on the left, and popping it returns to the first controller.
 */
#include "SharedUITestSupport.h"

#include "app/sharedui/InquiryWebViewController.h"
#include "host/foundation/ClassRegistry.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;
class WebPageTest : public SharedUITest {};

TEST_F(WebPageTest, ShowsOnePageUnderItsTitleAndClosesBack)
{
    auto first = std::make_shared<ViewController>();
    auto nav = showInNavigation(first);
    // Creation goes by registered name; the ASSERT stops the test if the name yields no instance.
    auto page = host::ClassRegistry::shared().create<InquiryWebViewController>("InquiryWebViewController");
    ASSERT_TRUE(page);
    page->setTitleString("保修查询");
    page->setUrlString("https://example.com/warranty?sn=F2LX");
    nav->pushViewController(page, false);
    // Layout runs before the frame checks; the web view then fills the 375x603 area under the bar.
    window->layoutIfNeeded();

    EXPECT_EQ(page->wkWebView()->frame(), Rect(0, 0, 375, 603));
    ASSERT_EQ(page->wkWebView()->loads().size(), 1u);
    EXPECT_EQ(page->wkWebView()->loads()[0].url, "https://example.com/warranty?sn=F2LX");
    EXPECT_EQ(page->navigationItem().title, "保修查询");
    EXPECT_EQ(nav->navigationBar().titleLabel()->text(), "保修查询");
    EXPECT_EQ(nav->navigationBar().barTintColor(), Color::white());
    // Only the red channel of the background is compared, within 1e-9.
    EXPECT_NEAR(page->view()->backgroundColor()->r, 0.8981, 1e-9);
    EXPECT_EQ(page->navigationItem().leftBarButtonItem, page->backBarItem());
    EXPECT_EQ(page->backBarItem()->tintColor(), Color::fromRgb(0x333333));
    auto* close = dynamic_cast<Button*>(page->backBarItem()->customView().get());
    ASSERT_TRUE(close);
    EXPECT_EQ(close->frame().size, (Size{50, 25}));
    EXPECT_EQ(close->image()->name(), "close");
    // The -30 left inset shifts the close image left inside its 50x25 button.
    EXPECT_EQ(close->imageEdgeInsets(), (EdgeInsets{0, -30, 0, 0}));

    // Reappearing does not load again.
    nav->pushViewController(std::make_shared<ViewController>(), false);
    // Pushing another controller and popping makes the page reappear, yet the load count stays 1.
    nav->popViewController(false);
    EXPECT_EQ(page->wkWebView()->loads().size(), 1u);

    ASSERT_TRUE(uit::tap(*close));
    // Advancing by the transition duration lets the pop finish before the top controller is
    // checked.
    advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(nav->topViewController(), first.get());
}

} // namespace
