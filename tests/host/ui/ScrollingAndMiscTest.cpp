/*
 * Tests assorted views against the test clock: flow-layout grids, paging and zooming scroll views,
 * sliders, segmented controls and page dots, web views, screen providers, status-bar rules and
 * text views. The web view never shows pages from the network: it renders HTML text itself and
 * hands scripts to an installable evaluator. Load results can be replaced by a handler. Screen
 * metrics and brightness come from whichever provider is installed on the main screen.
 */
#include "UiTestSupport.h"

#include "host/foundation/FileManager.h"
#include "host/foundation/TextEncoding.h"
#include "host/ui/CollectionView.h"
#include "host/ui/PageControl.h"
#include "host/ui/Renderer.h"
#include "host/ui/Screen.h"
#include "host/ui/SegmentedControl.h"
#include "host/ui/Slider.h"
#include "host/ui/TextView.h"
#include "host/ui/WebView.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

// Plain fixture; its root view starts on the default 375 by 667 screen at scale 2.
class MiscTest : public uitest::UiTest {};

// Data source and delegate for the grid: count sets how many items it reports, and each selection
// is recorded in order.
class Tiles : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int count = 4;
    std::vector<IndexPath> selected;
    int numberOfItems(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, IndexPath ip) override
    {
        return cv.dequeueReusableCell("Tile", ip);
    }
    void didSelectItem(CollectionView&, IndexPath ip) override { selected.push_back(ip); }
};

TEST_F(MiscTest, FlowLayoutFillsLinesAndSharesTheSpareRoom)
{
    // The home screen's grid: two tiles a line, 0.5 apart, in a 345-point wide view.
    CollectionViewFlowLayout layout;
    // w = 172.2, so two items and the 0.5 gap take 344.9 of the 345-point width. The spare 0.1 is
    // shared out so that a full line reaches both edges.
    double w = 375 * 0.5 - 15 - 0.3;
    layout.itemSize = {w, w / 172 * 186};
    layout.minimumInteritemSpacing = 0.5;
    layout.minimumLineSpacing = 0.5;
    auto grid = std::make_shared<CollectionView>(Rect{15, 100, 345, 400}, layout);
    auto tiles = std::make_shared<Tiles>();
    grid->registerCellClass<CollectionViewCell>("Tile");
    grid->setDataSource(tiles);
    grid->setDelegate(tiles);
    rootView().addSubview(grid);
    grid->layoutIfNeeded();
    double h = w / 172 * 186;
    auto f0 = *grid->frameForItem({0, 0}), f1 = *grid->frameForItem({0, 1}), f2 = *grid->frameForItem({0, 2});
    EXPECT_DOUBLE_EQ(f0.x(), 0);
    EXPECT_DOUBLE_EQ(f1.maxX(), 345) << "a full line reaches both edges";
    // The second line starts one item height plus the 0.5 line spacing down, and two lines give a
    // content height of 2h + 0.5.
    EXPECT_DOUBLE_EQ(f2.y(), h + 0.5);
    EXPECT_DOUBLE_EQ(grid->contentSize().height, 2 * h + 0.5);
    EXPECT_EQ(grid->visibleCells().size(), 4u);
    uit::tapItem(*grid, {0, 3});
    EXPECT_EQ(tiles->selected, (std::vector<IndexPath>{{0, 3}}));

    // After reloading with three items, the lone item on the second line is centred at (345 −
    // 172.2) / 2 = 86.4.
    tiles->count = 3;
    grid->reloadData();
    auto last = *grid->frameForItem({0, 2});
    EXPECT_DOUBLE_EQ(last.x(), (345 - w) / 2) << "a lone item in a line is centred";
}

// Scroll delegate that names the view to zoom and counts the times deceleration ends.
class Pager : public ScrollViewDelegate {
public:
    std::shared_ptr<View> content;
    int ended = 0;
    View* viewForZooming(ScrollView&) override { return content.get(); }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++ended; }
};

TEST_F(MiscTest, PagingScrollViewsSettleOnPagesAndZoomTheirContent)
{
    auto scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 300});
    scroll->setPagingEnabled(true);
    scroll->setContentSize({375 * 3, 300});
    rootView().addSubview(scroll);
    auto pager = std::make_shared<Pager>();
    scroll->setScrollDelegate(pager);
    // A 250-point drag is more than half of the 375-point page, so the view settles on page 1 at
    // offset 375. The 100-point drag after it is less than half, so the page stays the same.
    uit::dragView(*scroll, -250, 0, 8, 0.4); // slowly, more than half a page
    env.advance(host::Seconds(1));
    EXPECT_EQ(scroll->contentOffset(), (Point{375, 0}));
    EXPECT_EQ(scroll->currentPage(), 1);
    EXPECT_EQ(pager->ended, 1);
    uit::dragView(*scroll, -100, 0, 8, 0.4); // slowly, less than half
    env.advance(host::Seconds(1));
    EXPECT_EQ(scroll->currentPage(), 1);
    // Two quick drags to the right would pass the first page, but the offset stops at 0.
    uit::dragView(*scroll, 300, 0, 3, 0.03);
    uit::dragView(*scroll, 300, 0, 3, 0.03);
    env.advance(host::Seconds(1));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "never before the first page";

    auto zoom = std::make_shared<ScrollView>(Rect{0, 300, 200, 200});
    pager->content = View::create({0, 0, 200, 200});
    zoom->addSubview(pager->content);
    zoom->setScrollDelegate(pager);
    zoom->setContentSize({200, 200});
    zoom->setMaximumZoomScale(3);
    rootView().addSubview(zoom);
    // A scale of 5 is limited to the maximum of 3, and both the content size and the zoomed view's
    // frame grow to 600.
    zoom->setZoomScale(5);
    EXPECT_EQ(zoom->zoomScale(), 3);
    EXPECT_EQ(zoom->contentSize(), (Size{600, 600}));
    EXPECT_EQ(pager->content->frame(), Rect(0, 0, 600, 600));
    // Fitting a 100-point rect into the 200-point view needs scale 2, and the rect's origin at
    // scale 2 gives offset (200, 200).
    zoom->zoomToRect({100, 100, 100, 100}, false);
    EXPECT_EQ(zoom->zoomScale(), 2);
    EXPECT_EQ(zoom->contentOffset(), (Point{200, 200}));
}

TEST_F(MiscTest, SlidersSegmentsAndPageDots)
{
    auto slider = std::make_shared<Slider>(Rect{20, 100, 228, 31});
    slider->setMaximumValue(100);
    rootView().addSubview(slider);
    int changes = 0;
    slider->addTarget(ControlEvent::ValueChanged, [&](Control&) { ++changes; });
    // The slider spans x 20 to 248; the drag reaches x 234 and ends on the maximum value,
    // reporting changes along the way.
    uit::drag({34, 115}, {234, 115});
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    EXPECT_GT(changes, 1) << "continuous sliders report while dragging";

    auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"中文", "English"});
    seg->setFrame({20, 200, 200, 32});
    rootView().addSubview(seg);
    int segChanges = 0;
    seg->addTarget(ControlEvent::ValueChanged, [&](Control&) { ++segChanges; });
    // Each of the two segments is 100 wide, so x 170 (150 inside the control) falls in segment 1.
    uit::tapAt({170, 216});
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    env.advance(host::Seconds(1));
    uit::tapAt({170, 216});
    EXPECT_EQ(segChanges, 1) << "choosing the chosen segment changes nothing";

    auto dots = std::make_shared<PageControl>();
    dots->setNumberOfPages(3);
    dots->setFrame({0, 300, 100, 37});
    rootView().addSubview(dots);
    env.advance(host::Seconds(1));
    // x 90 lies right of the 100-wide control's centre, and a tap there moves from page 0 to page
    // 1.
    uit::tapAt({90, 318});
    EXPECT_EQ(dots->currentPage(), 1);
}

// Records navigation callbacks as text so that their order can be checked as a list.
class Navigation : public WebViewNavigationDelegate {
public:
    std::vector<std::string> events;
    void didStartNavigation(WebView& w) override { events.push_back("start " + w.url()); }
    void didFinishNavigation(WebView& w) override { events.push_back("finish " + w.url()); }
    void didFailNavigation(WebView& w, const std::string& e) override { events.push_back("fail " + e); }
};

TEST_F(MiscTest, WebViewDrawsTheTextOfAnHtmlPageOneBlockALine)
{
    // Counts the bands of rows with ink darker than the threshold: each paragraph of the page is a
    // line of its own (the page's text is dark grey; an address or title is drawn lighter).
    auto bands = [](const std::string& html, int threshold) {
        // Rendered alone at scale 1. Each pixel takes 4 bytes starting with r, g, b, and rows are
        // stride bytes apart.
        auto web = std::make_shared<WebView>(Rect{0, 0, 300, 200});
        web->loadHTMLString(html, "file:///bundle/");
        auto image = Renderer::renderView(*web, 1, true);
        int count = 0;
        bool inBand = false;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * image.stride();
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = row[x * 4] < threshold && row[x * 4 + 1] < threshold && row[x * 4 + 2] < threshold;
            // A band is counted where a row with ink follows a row without ink, so each line of
            // text counts once.
            count += ink && !inBand;
            inBand = ink;
        }
        return count;
    };
    // With a threshold of 128 only the dark paragraph text counts, so the three paragraphs give
    // three bands.
    EXPECT_EQ(bands("<html><head><title>T</title><style>p{}</style></head><body><p>First</p><p>Second</p><p>Third</p>"
                    "</body></html>", 128),
              3);
    // A page without words shows no text of its own.
    EXPECT_EQ(bands("<html><body><script>var x = 1;</script></body></html>", 100), 0);
}

TEST_F(MiscTest, WebViewRecordsLoadsAndEvaluatesThroughItsEvaluator)
{
    auto web = std::make_shared<WebView>(Rect{0, 0, 375, 603});
    rootView().addSubview(web);
    auto nav = std::make_shared<Navigation>();
    web->setNavigationDelegate(nav);
    web->loadRequest("https://example.invalid/page");
    // The start callback fires during the call, but finish comes only once the main loop runs.
    EXPECT_EQ(nav->events, (std::vector<std::string>{"start https://example.invalid/page"}));
    env.runUntilIdle();
    EXPECT_EQ(nav->events.back(), "finish https://example.invalid/page");
    web->loadHTMLString("<html><title>隐私政策</title></html>", "file:///bundle/");
    env.runUntilIdle();
    EXPECT_EQ(web->title(), "隐私政策");
    EXPECT_TRUE(web->canGoBack());
    web->goBack();
    EXPECT_EQ(web->url(), "https://example.invalid/page");
    // Three entries: the request, the HTML string and the step back to the first URL.
    EXPECT_EQ(web->loads().size(), 3u);

    // The handler turns any URL containing "bad" into a failure with its text; nullopt lets a load
    // succeed.
    web->setLoadHandler([](WebView&, const WebView::Load& l) -> std::optional<std::string> {
        return l.url.find("bad") != std::string::npos ? std::optional<std::string>("not found") : std::nullopt;
    });
    web->loadRequest("https://bad.invalid");
    env.runUntilIdle();
    EXPECT_EQ(nav->events.back(), "fail not found");

    std::optional<std::string> error;
    web->evaluateJavaScript("document.title", [&](const nlohmann::json&, const std::optional<std::string>& e) { error = e; });
    env.runUntilIdle();
    // With no evaluator installed, the script reports an error, yet the script is still recorded,
    // so the later count is 2.
    EXPECT_EQ(error, "no script engine");
    web->setScriptEvaluator([](WebView&, const std::string& script) {
        return WebView::ScriptResult{script == "1+1" ? nlohmann::json(2) : nlohmann::json(), std::nullopt};
    });
    nlohmann::json result;
    web->evaluateJavaScript("1+1", [&](const nlohmann::json& r, const std::optional<std::string>&) { result = r; });
    env.runUntilIdle();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(web->evaluatedScripts().size(), 2u);
}

TEST_F(MiscTest, WebViewLoadsAFileURLFromDiskAndToleratesAMissingFile)
{
    auto web = std::make_shared<WebView>(Rect{0, 0, 375, 603});
    auto page = env.container().tmp() / "agreement.html";
    ASSERT_TRUE(host::FileManager::writeAtomically(page, "<html><title>用户协议</title></html>"));
    web->loadFileURL("file://" + page.string());
    env.runUntilIdle();
    EXPECT_EQ(web->title(), "用户协议");

    // A missing file leaves an empty title but is still added to the history.
    web->loadFileURL("file://" + (env.container().tmp() / "missing.html").string());
    env.runUntilIdle();
    EXPECT_EQ(web->title(), "");
    EXPECT_TRUE(web->canGoBack());
}

// Provider for a 414 by 896 screen at scale 3 with a 44-point status bar; it stores whatever
// brightness it is given.
class FixedScreen : public ScreenProvider {
public:
    double level = 0.3;
    ScreenMetrics metrics() const override
    {
        ScreenMetrics m;
        m.size = {414, 896};
        m.scale = 3;
        m.statusBarHeight = 44;
        m.safeAreaInsets = {44, 0, 34, 0};
        return m;
    }
    double brightness() const override { return level; }
    void setBrightness(double v) override { level = v; }
};

TEST_F(MiscTest, ScreenMetricsComeFromTheInstalledProvider)
{
    // The default provider gives 375 by 667 at scale 2.
    EXPECT_EQ(Screen::main().bounds(), Rect(0, 0, 375, 667));
    EXPECT_EQ(Screen::main().scale(), 2);
    auto provider = std::make_shared<FixedScreen>();
    Screen::main().setProvider(provider);
    EXPECT_EQ(Screen::main().width(), 414);
    EXPECT_EQ(Application::shared().statusBarFrame().height(), 44);
    // Brightness 1.5 is clamped to 1.0 before it reaches the provider.
    Screen::main().setBrightness(1.5);
    EXPECT_EQ(provider->level, 1.0) << "clamped";
    // Windows created after the provider is installed take its screen size.
    auto fresh = Window::create();
    EXPECT_EQ(fresh->bounds(), Rect(0, 0, 414, 896));
    Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(Application::shared().statusBarFrame().height(), 0);
}

class HidesStatusBar : public ViewController {
public:
    bool prefersStatusBarHidden() const override { return true; }
};

TEST_F(MiscTest, TheScreenInFrontDecidesWhetherTheStatusBarShows)
{
    EXPECT_EQ(Application::shared().statusBarFrame().height(), 20);
    auto hiding = std::make_shared<HidesStatusBar>();
    // The preference applies once the controller is presented full screen in front of the root;
    // dismissing it shows the bar again.
    hiding->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    root->presentViewController(hiding, false);
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
    hiding->dismissViewController(false);
    EXPECT_FALSE(Application::shared().isStatusBarHidden());
}

TEST_F(MiscTest, TextViewsScrollLongTextAndTakeTyping)
{
    auto tv = std::make_shared<TextView>(Rect{0, 0, 375, 200});
    rootView().addSubview(tv);
    std::string log;
    for (int i = 0; i < 60; ++i)
        log += "第" + std::to_string(i) + "行日志\n";
    tv->setText(log);
    tv->setEditable(false);
    tv->layoutIfNeeded();
    EXPECT_GT(tv->contentSize().height, 200 * 3);
    // The range's location is the text's length in UTF-16 units, so it points at the end of the
    // text and scrolls to the maximum offset.
    tv->scrollRangeToVisible({host::TextEncoding::utf16Length(log), 0});
    EXPECT_DOUBLE_EQ(tv->contentOffset().y, tv->maximumContentOffset().y);
    // Typing fails while the view is not editable; once editable and cleared, the typed text
    // becomes its whole text.
    EXPECT_FALSE(uit::type(*tv, "x")) << "read-only";
    tv->setEditable(true);
    tv->setText("");
    EXPECT_TRUE(uit::type(*tv, "备注"));
    EXPECT_EQ(tv->text(), "备注");
}

} // namespace
