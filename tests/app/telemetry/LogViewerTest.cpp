// The log file viewer: reading the file (repaired bytes, an unreadable file), the search and its steps
// with their wrap-around sign, a runaway pattern, the search bar's toggle, clearing and reopening; and
// the request log's rows.
#include "LogTestSupport.h"

#include "app/telemetry/ZQLogViewController.h"
#include "app/telemetry/ZQRequestLogCell.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/TextEncoding.h"
#include "host/ui/AlertController.h"
#include "host/ui/Button.h"
#include "host/ui/HUD.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/LargeTextView.h"
#include "host/ui/NavigationController.h"
#include "host/ui/TextField.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

using namespace host::ui;
namespace uit = host::ui::testing;
using logtest::LogStubTest;

// Pushes viewers onto one navigation stack in one window, created on the first open, so a test can
// open and pop several viewers in turn.
class LogViewerTest : public LogStubTest {
protected:
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;

    std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
    {
        auto path = env.container().documents() / name;
        // The unnamed stream is destroyed at the end of the statement, so the bytes are on disk
        // before the viewer reads them.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::shared_ptr<ZQLogViewController> open(std::shared_ptr<ViewController> screen)
    {
        auto viewer = std::dynamic_pointer_cast<ZQLogViewController>(screen);
        // If the screen is not a log viewer, the expectation fails and null is returned.
        EXPECT_TRUE(viewer);
        if (!window) {
            // The root is a plain controller with its bar hidden, so tests can see the viewer show
            // the bar while on screen and the bar hide again after a pop.
            nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
            nav->setNavigationBarHidden(true);
            window = Window::create();
            window->setRootViewController(nav);
            window->makeKeyAndVisible();
        }
        // Pushed without animation; settling for a second lets appearance run before layout is
        // forced.
        nav->pushViewController(screen, false);
        uit::settle(1);
        window->layoutIfNeeded();
        return viewer;
    }
    std::shared_ptr<ZQLogViewController> openFile(const std::string& bytes)
    {
        // Every call rewrites the same viewer.log in the documents folder.
        return open(ZQLogViewController::initWithFilepath(writeFile("viewer.log", bytes)));
    }
    void search(ZQLogViewController& viewer, const std::string& keyword)
    {
        viewer.searchTextField()->setText(keyword);
        // The search runs through the real button tap, as a user's would. An ASSERT failure here
        // only returns from this helper, not from the test.
        ASSERT_TRUE(uit::tap(*viewer.searchBtn()));
    }
    int cycleSigns(ZQLogViewController& viewer)
    {
        // The wrap-around sign is counted as the views tagged logCycle anywhere under the viewer's
        // view.
        return static_cast<int>(uit::findAllById("logCycle", viewer.view().get()).size());
    }
    std::string highlighted(ZQLogViewController& viewer)
    {
        const auto& ranges = viewer.rangeArray();
        if (ranges.empty())
            return {};
        // currentIndex indexes rangeArray. The ranges are UTF-16 offsets, hence substringUtf16 on
        // the UTF-8 text; a range that cannot be mapped yields an empty string.
        auto range = ranges[static_cast<std::size_t>(viewer.currentIndex())];
        return host::TextEncoding::substringUtf16(viewer.logTextView()->text(), range.location, range.length).value_or("");
    }
    void shoot(const std::string& name)
    {
        // Layout first, so the picture shows the current frames.
        window->layoutIfNeeded();
        EXPECT_TRUE(uit::saveScreenshot(testsupport::shotsDirectory("telemetry") / (name + ".png")));
    }
};

// INFO occurs three times, 10:00:0 four times and GPS once; the search cases below count against
// these four lines.
const std::string kLog = "2026-12-14 10:00:01 [INFO] start\n"
                         "2026-12-14 10:00:02 [INFO] WIFI ok\n"
                         "2026-12-14 10:00:03 [WARN] GPS timeout\n"
                         "2026-12-14 10:00:04 [INFO] report QR1797263706502\n";

TEST_F(LogViewerTest, TheFileAsItWasAtTheEnd)
{
    auto viewer = openFile(kLog);
    // With no search, the file is shown byte for byte in white, and both step buttons stay hidden.
    EXPECT_EQ(viewer->logTextView()->text(), kLog);
    EXPECT_EQ(viewer->logTextView()->attributesAt(3).foregroundColor, Color::white());
    EXPECT_TRUE(viewer->lastBtn()->isHidden());
    EXPECT_TRUE(viewer->nextBtn()->isHidden());
    EXPECT_FALSE(nav->isNavigationBarHidden()) << "the viewer shows the bar while it is on screen";
    ASSERT_TRUE(viewer->navigationItem().rightBarButtonItem);
    EXPECT_EQ(viewer->navigationItem().rightBarButtonItem->title(), "清空");
    LOG_INFO("a line after opening");
    // The text is read once, when the viewer opens, so lines logged later do not appear.
    EXPECT_EQ(viewer->logTextView()->text(), kLog) << "the viewer does not follow new lines";
    nav->popViewController(false);
    uit::settle(1);
    EXPECT_TRUE(nav->isNavigationBarHidden());
}

TEST_F(LogViewerTest, BadBytesAreRepairedAndAnUnreadableFileIsEmpty)
{
    // Neither 0xFF nor 0xFE is valid UTF-8. Each becomes U+FFFD (EF BF BD), one per bad byte, and
    // the rest of the text stays searchable.
    auto repaired = openFile(std::string("ok line\n\xff\xfe broken\nlast"));
    EXPECT_EQ(repaired->logTextView()->text(), "ok line\n\xEF\xBF\xBD\xEF\xBF\xBD broken\nlast");
    search(*repaired, "last");
    EXPECT_EQ(repaired->rangeArray().size(), 1u);
    nav->popViewController(false);
    // Popped above without settling; this push goes onto the same stack. A missing file opens as
    // empty text, and a search in it reports no match through the HUD.
    auto missing = open(ZQLogViewController::initWithFilepath(env.container().documents() / "none.log"));
    EXPECT_EQ(missing->logTextView()->text(), "");
    search(*missing, "a");
    EXPECT_TRUE(missing->rangeArray().empty());
    EXPECT_EQ(uit::hudState().status, "未找到");
}

TEST_F(LogViewerTest, SearchesAndSteps)
{
    auto viewer = openFile(kLog);
    struct Case {
        std::string keyword;
        std::size_t matches;
        std::string first;
    };
    // Each case gives a keyword, which is a regular expression, the expected match count and the
    // text of the first highlighted match.
    for (const auto& c : std::vector<Case>{{"INFO", 3, "INFO"},
                                           {"10:00:0.", 4, "10:00:01"}, // a pattern, not a literal dot
                                           {"G.S", 1, "GPS"},
                                           {"info", 0, ""}, // case-sensitive
                                           // Matches of no text (between any two characters) are no matches.
                                           {"W*", 2, "W"},
                                           {"x*", 0, ""},
                                           {"(WIFI", 0, ""}}) {
        SCOPED_TRACE(c.keyword);
        search(*viewer, c.keyword);
        // Empty matches are dropped. W* matches the W of WIFI and of WARN, giving 2; x* only ever
        // matches empty text, giving 0; (WIFI is not a valid pattern and counts as no match.
        EXPECT_EQ(viewer->rangeArray().size(), c.matches);
        if (c.matches == 0) {
            EXPECT_EQ(uit::hudState().kind, HUDKind::Error);
            EXPECT_EQ(uit::hudState().status, "未找到");
            EXPECT_TRUE(viewer->lastBtn()->isHidden());
            EXPECT_TRUE(viewer->nextBtn()->isHidden());
            // Settling for 2 s outlasts the HUD's display time.
            uit::settle(2);
            EXPECT_FALSE(HUD::isVisible()) << "gone after 1.5 s";
            continue;
        }
        // With matches, index 0 is selected, the status reads 1/N, and the selected match is drawn
        // red on yellow in 17-point bold.
        EXPECT_FALSE(viewer->nextBtn()->isHidden());
        EXPECT_EQ(viewer->currentIndex(), 0);
        EXPECT_EQ(viewer->currentSelectedStatus()->text(), "1/" + std::to_string(c.matches));
        EXPECT_EQ(highlighted(*viewer), c.first);
        auto at = viewer->rangeArray().front().location;
        auto look = viewer->logTextView()->attributesAt(at);
        EXPECT_EQ(look.foregroundColor, Color::red());
        EXPECT_EQ(look.backgroundColor, Color::yellow());
        ASSERT_TRUE(look.font);
        EXPECT_EQ(*look.font, Font::boldSystem(17));
    }

    // Stepping: next moves the highlight, the previous match looks plain again; wrapping shows the sign.
    search(*viewer, "INFO");
    // The first INFO's location, used to check that it loses its highlight once the selection
    // moves on.
    const auto first = viewer->rangeArray()[0].location;
    ASSERT_TRUE(uit::tap(*viewer->nextBtn()));
    EXPECT_EQ(viewer->currentSelectedStatus()->text(), "2/3");
    // The absent background shows the previous match went back to plain.
    EXPECT_EQ(viewer->logTextView()->attributesAt(first).backgroundColor, std::nullopt);
    EXPECT_EQ(viewer->logTextView()->attributesAt(viewer->rangeArray()[1].location).backgroundColor, Color::yellow());
    EXPECT_EQ(cycleSigns(*viewer), 0);
    shoot("log_viewer_match");
    ASSERT_TRUE(uit::tap(*viewer->nextBtn()));
    // From 2/3, two more taps pass the last match and wrap to 1/3, and the wrap puts up one sign.
    ASSERT_TRUE(uit::tap(*viewer->nextBtn()));
    EXPECT_EQ(viewer->currentSelectedStatus()->text(), "1/3");
    EXPECT_EQ(cycleSigns(*viewer), 1);
    shoot("log_viewer_wrap");
    // 1.1 s outlasts the sign's one second.
    uit::settle(1.1);
    EXPECT_EQ(cycleSigns(*viewer), 0) << "the sign goes after a second";
    // Previous from the first match wraps to the last and shows the sign too.
    ASSERT_TRUE(uit::tap(*viewer->lastBtn()));
    EXPECT_EQ(viewer->currentSelectedStatus()->text(), "3/3");
    EXPECT_EQ(cycleSigns(*viewer), 1);

    // A second search starts at its own first match.
    search(*viewer, "10:00");
    EXPECT_EQ(viewer->currentSelectedStatus()->text(), "1/4");
    EXPECT_EQ(viewer->currentIndex(), 0);
    // Only the new search's match is highlighted.
    std::size_t yellow = 0;
    // Only the selected match is yellow, so the count is exactly the five characters of 10:00;
    // highlights from the earlier INFO search must have been cleared.
    for (std::size_t i = 0; i < viewer->logTextView()->length(); ++i)
        yellow += viewer->logTextView()->attributesAt(i).backgroundColor == Color::yellow();
    EXPECT_EQ(yellow, 5u);
    // A search without a match after a successful one hides the steps.
    search(*viewer, "nothing here");
    EXPECT_TRUE(viewer->lastBtn()->isHidden());
    EXPECT_TRUE(viewer->nextBtn()->isHidden());
}

TEST_F(LogViewerTest, ASearchKeepsABoundedNumberOfMatches)
{
    std::string text;
    // kMaxSearchRanges + 5 lines of "a" give five matches beyond the cap. Those are dropped, and
    // the status counts only the kept ones.
    for (std::size_t i = 0; i < ZQLogViewController::kMaxSearchRanges + 5; ++i)
        text += "a\n";
    auto viewer = openFile(text);
    search(*viewer, "a");
    EXPECT_EQ(viewer->rangeArray().size(), ZQLogViewController::kMaxSearchRanges);
    EXPECT_EQ(viewer->currentSelectedStatus()->text(), "1/" + std::to_string(ZQLogViewController::kMaxSearchRanges));
}

TEST_F(LogViewerTest, OneMatchWrapsBothWaysWithOneSignAtATime)
{
    auto viewer = openFile(kLog);
    search(*viewer, "GPS");
    EXPECT_EQ(viewer->currentSelectedStatus()->text(), "1/1");
    ASSERT_TRUE(uit::tap(*viewer->nextBtn()));
    // The two taps are 0.3 s apart, both inside the sign's one second. With one match each next
    // wraps, yet only one sign is on screen.
    uit::settle(0.3);
    ASSERT_TRUE(uit::tap(*viewer->nextBtn()));
    EXPECT_EQ(cycleSigns(*viewer), 1) << "twice within a second: one sign";
    EXPECT_EQ(viewer->currentSelectedStatus()->text(), "1/1");
    // The only match stays highlighted through both wraps.
    EXPECT_EQ(viewer->logTextView()->attributesAt(viewer->rangeArray()[0].location).backgroundColor, Color::yellow());
    uit::settle(1.1);
    EXPECT_EQ(cycleSigns(*viewer), 0);
    ASSERT_TRUE(uit::tap(*viewer->lastBtn()));
    EXPECT_EQ(cycleSigns(*viewer), 1);
    EXPECT_EQ(viewer->currentSelectedStatus()->text(), "1/1");
}

TEST_F(LogViewerTest, RunawayPatternFindsNothingInsteadOfHanging)
{
    // Nested repetition over a long run that cannot match at its end backtracks without end.
    auto viewer = openFile(std::string(30000, 'a') + "!\n");
    const auto started = std::chrono::steady_clock::now();
    // (a+)+$ fails at the final '!' only after backtracking through the 30000 a's. The viewer
    // gives up and reports no match, and the 20 s bound only checks that the search returns.
    search(*viewer, "(a+)+$");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(viewer->rangeArray().empty());
    EXPECT_EQ(uit::hudState().status, "未找到");
    EXPECT_LT(took, std::chrono::seconds(20));
}

TEST_F(LogViewerTest, TapsOnTheTextMoveTheSearchBar)
{
    auto viewer = openFile(kLog);
    const double shown = viewer->searchBar()->frame().y();
    // The bar starts flush with the bottom edge, with bottomConstant 0.
    EXPECT_DOUBLE_EQ(viewer->bottomConstant(), 0);
    EXPECT_DOUBLE_EQ(viewer->searchBar()->frame().maxY(), viewer->view()->bounds().height());
    // A tap on the text slides the bar down by 128 points, past the bottom, so the field is off
    // screen; 0.6 s of settling lets the move finish. A second tap brings it back.
    ASSERT_TRUE(uit::tap(*viewer->logTextView()));
    uit::settle(0.6);
    EXPECT_DOUBLE_EQ(viewer->bottomConstant(), -128);
    EXPECT_DOUBLE_EQ(viewer->searchBar()->frame().y(), shown + 128);
    EXPECT_FALSE(uit::isVisible(*viewer->searchTextField()));
    ASSERT_TRUE(uit::tap(*viewer->logTextView()));
    uit::settle(0.6);
    EXPECT_DOUBLE_EQ(viewer->searchBar()->frame().y(), shown);
}

TEST_F(LogViewerTest, ClearingCancelledAndConfirmed)
{
    ZQLogManager::sharedManager();
    LOG_INFO("a line before clearing");
    // Flushing puts the line into the current log file before the viewer reads it.
    host::Logger::current().flush();
    auto viewer = open(ZQLogManager::sharedManager().logViewController());
    EXPECT_EQ(viewer->title(), "Debug日志");
    // The manager's viewer shows the manager's current log file.
    EXPECT_EQ(viewer->path(), ZQLogManager::sharedManager().currentLogFilePath());
    const auto before = viewer->logTextView()->text();
    EXPECT_NE(before.find("a line before clearing"), std::string::npos);

    // trigger runs the clear button's action directly.
    viewer->navigationItem().rightBarButtonItem->trigger();
    uit::settle(0.5);
    auto* alert = uit::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "清空日志");
    EXPECT_EQ(alert->message(), "确定要清空日志吗，请谨慎选择");
    ASSERT_TRUE(alert->tapAction("取消"));
    uit::settle(0.5);
    // Cancelling leaves the text as it was and keeps the viewer on top.
    EXPECT_EQ(viewer->logTextView()->text(), before);
    EXPECT_EQ(nav->viewControllers().back(), viewer);

    const auto oldPath = ZQLogManager::sharedManager().currentLogFilePath();
    viewer->navigationItem().rightBarButtonItem->trigger();
    uit::settle(0.5);
    // Confirming empties the shown text and pops the viewer.
    ASSERT_TRUE(uit::tapAlertAction("确认"));
    uit::settle(1);
    EXPECT_EQ(viewer->logTextView()->text(), "");
    EXPECT_NE(nav->viewControllers().back(), viewer) << "confirming pops the viewer";
    // The next opening shows a new file, not the cleared one again; the old file is still there.
    LOG_INFO("after clearing");
    host::Logger::current().flush();
    // After clearing, logging goes to a new path while the old file stays on disk, so a fresh
    // viewer shows only lines logged since.
    EXPECT_NE(ZQLogManager::sharedManager().currentLogFilePath(), oldPath);
    EXPECT_TRUE(host::FileManager::fileExists(oldPath));
    auto again = open(ZQLogManager::sharedManager().logViewController());
    EXPECT_EQ(again->logTextView()->text().find("a line before clearing"), std::string::npos);
    EXPECT_NE(again->logTextView()->text().find("after clearing"), std::string::npos);
}

TEST_F(LogViewerTest, ALongLogOpensAtItsEndHavingLaidOutOnlyWhatShows)
{
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += "2026-12-14 10:00:00.000 [INFO] [Request.cpp:12 finish] line " + std::to_string(i) + " of the log\n";
    auto viewer = openFile(text);
    auto& view = *viewer->logTextView();
    // 40000 newline-terminated lines plus the empty paragraph after the last newline make 40001
    // paragraphs.
    EXPECT_EQ(view.paragraphCount(), 40001u);
    // Under 200 paragraphs are measured, so only what is near the visible area is laid out, yet
    // the view opens scrolled to its end to within 1 point.
    EXPECT_LT(view.measuredParagraphCount(), 200u);
    EXPECT_NEAR(view.contentOffset().y, view.maximumContentOffset().y, 1);
    search(*viewer, "line 20000 ");
    ASSERT_EQ(viewer->rangeArray().size(), 1u);
    window->layoutIfNeeded();
    const auto line = view.rectForParagraph(20000);
    EXPECT_GE(line.y(), view.contentOffset().y);
    EXPECT_LE(line.maxY(), view.contentOffset().y + view.bounds().height());
    EXPECT_LT(view.measuredParagraphCount(), 400u);
}

// ---- request rows ----

TEST_F(LogViewerTest, RequestRows)
{
    // Each case gives the cost in milliseconds, the status code, the response size in bytes, and
    // the expected time, code and response labels.
    struct Case {
        double cost;
        std::int64_t status;
        std::size_t bytes;
        std::string time;
        std::string code;
        std::string response;
    };
    // Time rounds to whole ms (12.4 gives 12ms, 12.6 gives 13ms). Response size is whole kilobytes
    // rounded down and padded to two digits: 1023 gives 00 kb, 5120 gives 05 kb, 153601 gives 150
    // kb.
    for (const auto& c : std::vector<Case>{{12.4, 200, 1023, "12ms", "200", "00 kb"},
                                           {12.6, 404, 5120, "13ms", "404", "05 kb"},
                                           {0, 0, 0, "0ms", "0", "00 kb"},
                                           {1500, 500, 150 * 1024 + 1, "1500ms", "500", "150 kb"}}) {
        SCOPED_TRACE(c.time);
        auto info = std::make_shared<ZQNetLogInfo>();
        info->method = "POST";
        info->url = "https://gateway.veltra.example/opt-app-service/inspection-version-info";
        info->statusCode = c.status;
        info->costTime = c.cost;
        info->data = std::string(c.bytes, 'x');
        // The cell stands alone, outside any table; setNetLog fills its labels, and the
        // request-size label reads 1kb in every case here.
        ZQRequestLogCell cell(TableViewCellStyle::Default, ZQRequestLogCell::kReuseIdentifier);
        cell.setNetLog(info);
        EXPECT_EQ(cell.methodLabel()->text(), "POST");
        EXPECT_EQ(cell.urlLabel()->text(), info->url);
        EXPECT_EQ(cell.timeLabel()->text(), c.time);
        EXPECT_EQ(cell.codeLabel()->text(), c.code);
        EXPECT_EQ(cell.responseLabel()->text(), c.response);
        EXPECT_EQ(cell.reqSizeLabel()->text(), "1kb");
    }
    // The list with a few rows, for the picture.
    auto& manager = ZQLogManager::sharedManager();
    // Two entries appended to the shared manager's request log fill the list that is photographed.
    for (auto [method, status] : std::vector<std::pair<std::string, int>>{{"GET", 200}, {"POST", 404}}) {
        auto info = std::make_shared<ZQNetLogInfo>();
        info->method = method;
        info->url = "https://gateway.veltra.example/opt-app-service/channel/app";
        info->statusCode = status;
        info->costTime = 12.4;
        info->data = std::string(5120, 'x');
        manager.appendRequestLog(info);
    }
    // This test opened no viewer through open(), so it builds its own window and stack.
    nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    nav->setNavigationBarHidden(true);
    window = Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    nav->pushViewController(manager.requestLogViewController(), false);
    uit::settle(1);
    shoot("request_log_rows");
}

} // namespace
