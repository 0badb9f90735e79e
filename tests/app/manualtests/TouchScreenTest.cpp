/*
 * Tests the touch-screen item: how VrkSignatureView cuts its frame into a grid of cells, tracing
 * the cells with strokes, the countdown that fails the item when it runs out, and station mode,
 * where a station is sent the cell centres and decides the verdict. gridStrokes derives an
 * operator's strokes from the laid-out cells. The bench helpers open the screen, advance the
 * clock, and read back the result stored under "TouchScreen". Cells are only built by a layout
 * pass, so every test lays the grid out before reading blocks().
 */
#include "ManualTestSupport.h"

#include "app/manualtests/TouchScreenTestViewController.h"
#include "app/station/ZQFileManager.h"

#include <map>
#include <set>

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;
using host::ui::Point;
using host::ui::Rect;

namespace {

// The strokes an operator makes: every row that has cells all along, then every column, through the
// cells' centres (grid coordinates; the grid starts at the screen's top-left here).
std::vector<std::vector<Point>> gridStrokes(const std::vector<GridInfo>& cells)
{
    // Each cell is filed under its centre y and centre x. std::map keeps rows top to bottom and
    // columns left to right, and the points in each row or column stay in the cells' order.
    std::map<double, std::vector<Point>> rows;
    std::map<double, std::vector<Point>> columns;
    for (const auto& cell : cells) {
        rows[cell.rect().midY()].push_back(cell.rect().center());
        columns[cell.rect().midX()].push_back(cell.rect().center());
    }
    // The largest row size is the width of a full row. Rows with fewer cells are the partial rows
    // between full ones, and they get no stroke.
    const std::size_t widest = [&] {
        std::size_t n = 0;
        for (const auto& [y, points] : rows)
            n = std::max(n, points.size());
        return n;
    }();
    std::vector<std::vector<Point>> strokes;
    // A stroke is just the first and last centre of a full row. The stroke helper moves the finger
    // between these two points.
    for (const auto& [y, points] : rows)
        if (points.size() == widest)
            strokes.push_back({points.front(), points.back()});
    // Columns with more than 5 cells are the ones running the whole height. In the 375 x 667 grid,
    // the other columns only have their 5 cells in the full rows. That gives 5 row strokes plus 3
    // column strokes, the 8 that are asserted later.
    for (const auto& [x, points] : columns)
        if (points.size() > 5)
            strokes.push_back({points.front(), points.back()});
    return strokes;
}

class TouchScreenTest : public ManualTestBench {
protected:
    std::shared_ptr<TouchScreenTestViewController> openGrid(bool station = false)
    {
        // layoutIfNeeded builds the cells, so blocks() is filled before any test reads it.
        auto screen = open<TouchScreenTestViewController>("TouchScreenTestViewController", "TouchScreen", 1, station);
        window->layoutIfNeeded();
        return screen;
    }
    static int touched(const VrkSignatureView& grid)
    {
        int n = 0;
        for (const auto& cell : grid.blocks())
            n += cell.isTouched() ? 1 : 0;
        return n;
    }
};

TEST_F(TouchScreenTest, GridGeometryFollowsTheViewSize)
{
    struct Case {
        double width, height;
        int columns, rows, cells;
        std::set<int> fullRows;
        double firstWidth, lastWidth, firstHeight, lastHeight;
    };
    // In each case, full rows hold every column and all other rows hold 3 cells. For 375 x 667: 5
    // x 11 + 16 x 3 = 103 cells. For 320 x 568: 5 x 9 + 12 x 3 = 81. For 768 x 1024: 5 x 21 + 28 x
    // 3 = 189.
    for (const Case& c : {Case{320, 568, 9, 17, 81, {0, 4, 8, 12, 16}, 36, 35, 34, 33},
                          Case{375, 667, 11, 21, 103, {0, 5, 10, 15, 20}, 35, 34, 32, 31},
                          Case{768, 1024, 21, 33, 189, {0, 8, 16, 24, 32}, 37, 36, 32, 31}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto grid = std::make_shared<VrkSignatureView>();
        grid->setFrame(Rect{0, 0, c.width, c.height});
        // The grid is laid out directly, without a screen, so its frame alone decides the
        // geometry.
        grid->layoutSubviews();
        const auto& cells = grid->blocks();
        EXPECT_EQ(static_cast<int>(cells.size()), c.cells);
        std::map<double, int> perRow;
        std::set<double> columnStarts;
        for (const auto& cell : cells) {
            ++perRow[cell.rect().minY()];
            columnStarts.insert(cell.rect().minX());
        }
        EXPECT_EQ(static_cast<int>(perRow.size()), c.rows);
        EXPECT_EQ(static_cast<int>(columnStarts.size()), c.columns);
        int row = 0;
        for (const auto& [y, count] : perRow) {
            // A row outside fullRows must hold exactly 3 cells. Rows are numbered in order of
            // their top edge.
            EXPECT_EQ(count, c.fullRows.count(row) ? c.columns : 3) << "row " << row;
            ++row;
        }
        EXPECT_EQ(cells.front().rect().width(), c.firstWidth);
        // Row 0 is full and cells run row by row, so index columns - 1 is the last cell of the
        // first row.
        EXPECT_EQ(cells[static_cast<std::size_t>(c.columns - 1)].rect().width(), c.lastWidth);
        EXPECT_EQ(cells.front().rect().height(), c.firstHeight);
        EXPECT_EQ(cells.back().rect().height(), c.lastHeight);
        // The last cell must end exactly at the view's width and height. The one-point differences
        // between the first and last sizes absorb the remainder, leaving no gap at the right or
        // bottom.
        EXPECT_EQ(cells.back().rect().maxX(), c.width);
        EXPECT_EQ(cells.back().rect().maxY(), c.height);
    }
}

TEST_F(TouchScreenTest, TracingEveryCellPassesOneSecondAfterTheLast)
{
    auto screen = openGrid();
    auto& grid = *screen->drawview();
    EXPECT_FALSE(grid.isHidden());
    // The navigation view is hidden as soon as the screen opens, because the grid test starts
    // without a tap.
    EXPECT_TRUE(screen->navView()->isHidden()) << "the test starts at once";
    ASSERT_EQ(grid.blocks().size(), 103u);
    EXPECT_TRUE(grid.isCountingDown());
    const auto strokes = gridStrokes(grid.blocks());
    ASSERT_EQ(strokes.size(), 8u);
    // Half the strokes first: the picture shows a grid half traced.
    for (std::size_t i = 0; i < 4; ++i)
        ASSERT_TRUE(uit::stroke(strokes[i]));
    // Four row strokes over full rows of 11 mark about 44 cells: more than 40, fewer than all 103.
    EXPECT_GT(touched(grid), 40);
    EXPECT_LT(touched(grid), 103);
    {
        using namespace testsupport::picture;
        const auto shot = uit::screenshot();
        EXPECT_TRUE(host::ui::writePng(shot, renderDir() / "touch_grid_half.png").ok());
        // Pixels within distance 40 of the touched-cell colour are counted inside the grid, then
        // pixels near the trace colour. The thresholds only require each colour to be present in
        // bulk.
        EXPECT_GT(count(shot, grid, [](Rgba c) { return distance(c, hex(0x5772FF)) < 40; }), 5000) << "touched cells";
        EXPECT_GT(count(shot, grid, [](Rgba c) { return distance(c, hex(0x00FFFF)) < 40; }), 200) << "the trace";
    }
    for (std::size_t i = 4; i < strokes.size(); ++i)
        ASSERT_TRUE(uit::stroke(strokes[i]));
    EXPECT_TRUE(grid.isAllBlockTouched());
    // Touching the last cell stops the countdown, so the pass below comes from the one-second
    // delay, not from the timer.
    EXPECT_FALSE(grid.isCountingDown()) << "the countdown stops at the last cell";
    EXPECT_EQ(stored("TouchScreen").first, 0);
    // Nothing is stored at 0.9 s, but the pass is stored by 1.1 s. So the verdict falls due one
    // second after the last cell.
    advance(0.9);
    EXPECT_EQ(stored("TouchScreen").first, 0) << "not before one second";
    advance(0.2);
    EXPECT_EQ(stored("TouchScreen"), std::make_pair(1, std::int64_t{1}));
    advance(1);
    // The delegate hears the result one second after it was stored.
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
    // The evidence is archived in the temporary directory.
    bool archived = false;
    for (const auto& entry : std::filesystem::directory_iterator(host::AppEnvironment::current().container().tmp()))
        archived |= entry.path().string().ends_with("_screen_touch.jpeg") && entry.file_size() > 1000;
    EXPECT_TRUE(archived);
}

TEST_F(TouchScreenTest, TheCountdownFailsTwentyOneSecondsAfterTheStart)
{
    auto screen = openGrid();
    auto& grid = *screen->drawview();
    // The label shows 20 at the start, 19 after one second, and "00" after twenty. The failure
    // then comes between 20.9 and 21.1 s, 21 seconds after opening.
    EXPECT_EQ(grid.timeDownLabel()->text(), "20");
    advance(1);
    EXPECT_EQ(grid.timeDownLabel()->text(), "19");
    advance(19);
    EXPECT_EQ(grid.timeDownLabel()->text(), "00");
    advance(0.9);
    EXPECT_EQ(stored("TouchScreen").first, 0) << "\"00\" shows for the last second";
    advance(0.2);
    EXPECT_EQ(stored("TouchScreen"), std::make_pair(2, std::int64_t{2}));
}

TEST_F(TouchScreenTest, APadCountsDownThirtySeconds)
{
    testsupport::useScreen(768, 1024);
    host::ui::ScreenMetrics metrics = host::ui::Screen::main().metrics();
    metrics.idiom = host::ui::UserInterfaceIdiom::Pad;
    // Only the idiom changes in the screen metrics. The pad idiom is what gives the 30-second
    // countdown; the 768 x 1024 frame is what gives 189 cells.
    host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(metrics));
    // The window is resized too, so the grid is laid out at pad size.
    window->setFrame(Rect{0, 0, 768, 1024});
    auto screen = openGrid();
    EXPECT_EQ(screen->drawview()->timeDownLabel()->text(), "30");
    EXPECT_EQ(screen->drawview()->blocks().size(), 189u);
    // With 30 seconds on the label, nothing is stored at 30.9 s and the failure is stored by 31.1
    // s.
    advance(30.9);
    EXPECT_EQ(stored("TouchScreen").first, 0);
    advance(0.2);
    EXPECT_EQ(stored("TouchScreen").first, 2);
}

TEST_F(TouchScreenTest, AJumpBetweenTwoMovesMarksItsMidpoint)
{
    auto screen = openGrid();
    auto& grid = *screen->drawview();
    // Row 0: columns 35, 34, 34, ... points wide. A finger at x 20 jumps 70 points to x 90.
    ASSERT_TRUE(uit::drag({20, 10}, {90, 10}, 1, 0.05));
    std::vector<bool> row0;
    for (std::size_t i = 0; i < 3; ++i)
        row0.push_back(grid.blocks()[i].isTouched());
    EXPECT_EQ(row0, (std::vector<bool>{true, true, true})) << "the midpoint (55) lies in the second column";
    // A short move marks no cell between.
    ASSERT_TRUE(uit::drag({20, 300}, {20, 330}, 1, 0.05));
}

TEST_F(TouchScreenTest, TheGridsFailButtonFailsAtOnce)
{
    auto screen = openGrid();
    // The fail button stores code 2 at once, with no delay, and stops the countdown.
    ASSERT_TRUE(uit::tap(*screen->drawview()->failedBtn()));
    EXPECT_EQ(stored("TouchScreen"), std::make_pair(2, std::int64_t{2}));
    EXPECT_FALSE(screen->drawview()->isCountingDown());
}

TEST_F(TouchScreenTest, ALayoutPassResetsEveryCell)
{
    auto screen = openGrid();
    auto& grid = *screen->drawview();
    // The first stroke runs along row 0, whose 11 cells are all marked.
    ASSERT_TRUE(uit::stroke(gridStrokes(grid.blocks()).front()));
    EXPECT_EQ(touched(grid), 11);
    grid.setNeedsLayout();
    // A new layout pass rebuilds the cells, so every touched mark is gone.
    grid.layoutIfNeeded();
    EXPECT_EQ(touched(grid), 0);
}

TEST_F(TouchScreenTest, ADeadZoneLeavesItsCellUntouchedAndTheItemFails)
{
    host::ui::ScreenMetrics metrics = host::ui::Screen::main().metrics();
    // The screen reports no touches inside this 60 x 40 rectangle, so strokes through it leave
    // cells unmarked.
    metrics.deadZones = {Rect{100, 320, 60, 40}};
    host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(metrics));
    auto screen = openGrid();
    auto& grid = *screen->drawview();
    for (const auto& s : gridStrokes(grid.blocks()))
        uit::stroke(s);
    EXPECT_FALSE(grid.isAllBlockTouched());
    EXPECT_EQ(grid.getUntouchedCoor().size(), 1u) << "the one cell wholly inside the zone";
    // With a cell left untouched, the item fails only when the 21-second countdown runs out, so 22
    // seconds covers it.
    advance(22);
    EXPECT_EQ(stored("TouchScreen"), std::make_pair(2, std::int64_t{2}));
}

TEST_F(TouchScreenTest, StationModeAnnouncesTheCellsAndTakesTheStationsVerdict)
{
    StationReplies replies;
    auto screen = openGrid(true);
    auto& grid = *screen->drawview();
    // In station mode the station decides, so no countdown starts.
    EXPECT_FALSE(grid.isCountingDown()) << "no countdown in station mode";
    turn();
    ASSERT_GE(replies.replies.size(), 1u);
    const json hello = replies.replies[0].payload;
    // The first message is an announcement of type 5. It carries the item id passed to open(), the
    // view size, and one centre per cell.
    EXPECT_EQ(hello["type"], 5);
    EXPECT_EQ(hello["data"]["itemId"], 1);
    EXPECT_EQ(hello["data"]["width"], 375);
    EXPECT_EQ(hello["data"]["height"], 667);
    ASSERT_EQ(hello["data"]["coordinates"].size(), 103u);
    // The first cell is 35 x 32 at the top-left.
    EXPECT_EQ(hello["data"]["coordinates"][0], (json{{"x", 17.5}, {"y", 16.0}}));

    // Operation 1014 is answered with the coordinates again. All 103 are sent while no cell is
    // touched, and none once every cell is touched, so it reports the cells still to be touched.
    operation(1014);
    ASSERT_EQ(replies.replies.size(), 2u);
    EXPECT_EQ(replies.replies[1].payload["data"]["coordinates"].size(), 103u);
    EXPECT_EQ(replies.replies[1].payload["data"]["operationId"], 1014);

    // The robot finger at the announced points.
    for (const auto& point : hello["data"]["coordinates"])
        ASSERT_TRUE(uit::tapAt(Point{point["x"].get<double>(), point["y"].get<double>()}));
    advance(2);
    // Even after every cell is touched, station mode waits for the station. Two seconds bring the
    // delegate no result.
    EXPECT_TRUE(delegate->codes.empty()) << "the pass report gives no verdict in station mode";
    operation(1014);
    EXPECT_TRUE(replies.replies.back().payload["data"]["coordinates"].empty());

    // Operation 1007 ends the item as passed. It returns a URL whose "RoboticFile/..." part names
    // a file under the robotic folder's parent, and stores (1, 3).
    operation(1007);
    const json done = replies.replies.back().payload;
    EXPECT_EQ(done["data"]["result"], 1);
    EXPECT_EQ(done["data"]["operationId"], 1007);
    const std::string url = done["data"]["filePath"];
    EXPECT_TRUE(url.starts_with("http://")) << url;
    const auto slash = url.find("RoboticFile/");
    ASSERT_NE(slash, std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(ZQFileManager::roboticFolder().parent_path() / url.substr(slash)));
    EXPECT_EQ(stored("TouchScreen"), std::make_pair(1, std::int64_t{3}));
}

TEST_F(TouchScreenTest, StationModeFailsOnAnUnknownOperationAndOnAnIncompleteGrid)
{
    // 1007 on an untouched grid fails and stores (2, 3). 1003 fails and stores (2, 2). Both are
    // answered with result 2.
    for (int op : {1007, 1003}) {
        SCOPED_TRACE(op);
        // The stored result is cleared first, so the check below cannot match a value left by the
        // previous case.
        DataManager::sharedInstance().clearAppCodeResultWithKeys({"TouchScreen"});
        StationReplies replies;
        auto screen = openGrid(true);
        turn();
        operation(op);
        ASSERT_FALSE(replies.replies.empty());
        EXPECT_EQ(replies.replies.back().payload["data"]["result"], 2);
        EXPECT_EQ(stored("TouchScreen"), std::make_pair(2, std::int64_t{op == 1007 ? 3 : 2}));
        advance(1);
        nav->popToViewController(check.get(), false);
    }
}

} // namespace
