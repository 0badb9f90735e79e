// The second touch grid: the guide first, then the spiral path of 83 cells traced with one finger.
#include "ManualTestSupport.h"

#include "app/manualtests/ZQTouchController.h"

using namespace manualtest;
using nlohmann::json;
namespace uit = host::ui::testing;
using host::ui::Point;

namespace {

using Cell = ZQTouchController::Cell;

class ZQTouchControllerTest : public ManualTestBench {
protected:
    // Unlike the NFC bench, no turn follows the open, so the guide is still showing when a test
    // begins.
    std::shared_ptr<ZQTouchController> openTouch()
    {
        return open<ZQTouchController>("ZQTouchController", "TouchScreen", 1);
    }
    // The guide's start button.
    void start(ZQTouchController& screen)
    {
        ASSERT_TRUE(uit::tap(*screen.guideView()->rightBtn()));
        // Layout runs at once so the new cells have frames before through reads their centres.
        window->layoutIfNeeded();
    }
    // Screen points through the centres of the path's cells, from..to (indices into the path).
    static std::vector<Point> through(const ZQTouchController& screen, std::size_t from, std::size_t to)
    {
        // The end index is excluded: through(screen, 0, 41) yields the centres of path cells 0 to
        // 40. It takes cells() to be in path order, which the first-cell frame check in the margin
        // test bears out.
        std::vector<Point> points;
        for (std::size_t i = from; i < to; ++i)
            points.push_back(screen.cells()[i]->frame().center());
        return points;
    }
    // Only the biometrics type changes; Face ID feeds the top margin, as the margin cases show.
    void useFaceId(bool faceId) { applyHandset({{"biometrics", {{"type", faceId ? "faceID" : "touchID"}}}}); }
};

TEST_F(ZQTouchControllerTest, ThePathSpiralsInwardsOver83CellsAndEndsAtColumn4Row5)
{
    const auto path = ZQTouchController::spiralPath();
    ASSERT_EQ(path.size(), 83u);
    // Worked out by hand: the outer lap (bottom row right, right column up, top row left, left
    // column down to row 13), then the laps inside with one row or column left empty between.
    struct Case {
        // In a grid of 9 columns and 16 rows, the outer lap holds 9 + 15 + 8 + 13 = 45 cells,
        // indices 0 to 44. Index 45 is therefore the first cell of the next lap, one column in on
        // row 13.
        std::size_t index;
        Cell cell;
    } cases[] = {
        {0, {0, 15}},  {8, {8, 15}},  {9, {8, 14}},  {23, {8, 0}},  {24, {7, 0}}, {31, {0, 0}},
        {32, {0, 1}},  {44, {0, 13}}, {45, {1, 13}}, {50, {6, 13}}, {51, {6, 12}}, {61, {6, 2}},
        {62, {5, 2}},  {65, {2, 2}},  {66, {2, 3}},  {74, {2, 11}}, {75, {3, 11}}, {76, {4, 11}},
        {77, {4, 10}}, {82, {4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(path[c.index], c.cell);
    }
    // Every step moves one cell up, down, left or right, and no cell repeats; with 83 cells the
    // pairwise check stays small.
    for (std::size_t i = 1; i < path.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::abs(path[i].column - path[i - 1].column) + std::abs(path[i].row - path[i - 1].row), 1)
            << "each cell next to the one before";
        for (std::size_t j = 0; j < i; ++j)
            ASSERT_FALSE(path[i] == path[j]) << "no cell twice";
    }
}

TEST_F(ZQTouchControllerTest, TheTopMarginFollowsTheScreenAndTheBiometry)
{
    struct Case {
        const char* name;
        double width, height;
        host::ui::Size mode;
        host::ui::UserInterfaceIdiom idiom;
        bool faceId;
        double margin;
    } cases[] = {
        {"375 x 812 without Face ID", 375, 812, {0, 0}, host::ui::UserInterfaceIdiom::Phone, false, 40},
        {"375 x 667 with Touch ID", 375, 667, {0, 0}, host::ui::UserInterfaceIdiom::Phone, false, 0},
        {"375 x 667 with Face ID", 375, 667, {0, 0}, host::ui::UserInterfaceIdiom::Phone, true, 40},
        {"414 x 896 in the 828 x 1792 mode, Touch ID", 414, 896, {828, 1792}, host::ui::UserInterfaceIdiom::Phone, false, 40},
        {"a pad in a tall phone's mode, Touch ID", 834, 1194, {1125, 2436}, host::ui::UserInterfaceIdiom::Pad, false, 0},
        {"a pad with Face ID", 834, 1194, {0, 0}, host::ui::UserInterfaceIdiom::Pad, true, 40},
    };
    // The table gives 40 where Face ID is on, or where a phone's size or mode is 812 or 1792 tall.
    // A pad without Face ID gets 0, even in a tall phone's mode.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::ui::ScreenMetrics metrics = host::ui::Screen::main().metrics();
        metrics.size = {c.width, c.height};
        metrics.currentMode = c.mode;
        metrics.idiom = c.idiom;
        // Each case swaps in a provider built from a copy of the current metrics, with only size,
        // mode and idiom changed.
        host::ui::Screen::main().setProvider(std::make_shared<host::ui::DefaultScreenProvider>(metrics));
        useFaceId(c.faceId);
        EXPECT_EQ(ZQTouchController::topMargin(), c.margin);
    }
    // On a 375 x 812 phone the cells are (375 / 9) x ((812 - 80) / 16).
    testsupport::useScreen(375, 812, 2, 44);
    window->setFrame(host::ui::Rect{0, 0, 375, 812});
    useFaceId(false);
    auto screen = openTouch();
    start(*screen);
    EXPECT_DOUBLE_EQ(screen->blockSize().width, 375.0 / 9);
    EXPECT_DOUBLE_EQ(screen->blockSize().height, 732.0 / 16);
    // Rows are 732 / 16 = 45.75 high, so path cell 0, on row 15, starts at 40 + 686.25 = 726.25.
    // The grid then ends at 772, leaving 40 points below it too.
    EXPECT_DOUBLE_EQ(screen->cells().front()->frame().y(), 40 + 15 * 732.0 / 16);
}

TEST_F(ZQTouchControllerTest, TheGuideStartsTheTestAndTracingThePathPassesOneSecondAfterTheLastCell)
{
    useFaceId(false);
    auto screen = openTouch();
    EXPECT_TRUE(screen->prefersStatusBarHidden());
    auto guide = screen->guideView();
    EXPECT_EQ(guide->step()->text(), "3/12");
    EXPECT_EQ(guide->title()->text(), "沿画面中格子划线");
    EXPECT_EQ(guide->subTitle()->text(), "颜色填充格子表示屏幕正常，反之异常");
    EXPECT_TRUE(guide->leftBtn()->isHidden());
    EXPECT_TRUE(guide->centerBtn()->isHidden());
    EXPECT_EQ(guide->rightBtn()->title(), "点击检测");
    EXPECT_TRUE(uit::isVisible(*guide));
    EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / "touch-spiral-guide.png").ok());
    // Five idle seconds with the guide up store nothing, since the countdown only runs after the
    // start.
    advance(5);
    EXPECT_EQ(stored("TouchScreen").first, 0) << "no countdown before the start";

    start(*screen);
    EXPECT_FALSE(uit::isVisible(*guide));
    EXPECT_TRUE(screen->navView()->isHidden());
    ASSERT_EQ(screen->cells().size(), 83u);
    EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / "touch-spiral-start.png").ok());
    EXPECT_TRUE(uit::isVisible(*screen->aniView()));
    EXPECT_TRUE(uit::isVisible(*screen->errorBtn()));
    EXPECT_EQ(screen->remanentTime()->text(), "30s");
    // After n seconds the label shows 31 - n: 30s at 0 and 1 s, 29s at 2 s, and 0s at 31 s, as the
    // countdown test follows.
    advance(1);
    EXPECT_EQ(screen->remanentTime()->text(), "30s") << "the first value one second after the start";
    advance(1);
    EXPECT_EQ(screen->remanentTime()->text(), "29s");

    // Half the path, then a look at the screen.
    ASSERT_TRUE(uit::stroke(through(*screen, 0, 41)));
    EXPECT_FALSE(uit::isVisible(*screen->aniView())) << "the hint goes with the first stroke";
    // With 41 of 83 cells touched, 42 stay in btns, the list of cells still untouched.
    EXPECT_EQ(screen->btns().size(), 42u);
    EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / "touch-spiral-half.png").ok());
    // The rest; the last cell ends the list.
    ASSERT_TRUE(uit::stroke(through(*screen, 40, 83)));
    EXPECT_TRUE(screen->btns().empty());
    EXPECT_TRUE(host::ui::writePng(uit::screenshot(), renderDir() / "touch-spiral-done.png").ok());
    EXPECT_TRUE(screen->hasResult());
    EXPECT_FALSE(screen->pan()->isEnabled());
    EXPECT_EQ(delegate->codes.size(), 0u);
    // The verdict waits one second after the last cell.
    advance(0.9);
    EXPECT_TRUE(delegate->codes.empty()) << "not before one second";
    // "异常" now gives no second verdict.
    uit::tap(*screen->errorBtn());
    // At 0.9 + 0.2 = 1.1 s after the last cell, the pass is stored, unchanged by the tap; the
    // delegate's single code follows within the next two seconds.
    advance(0.2);
    EXPECT_EQ(stored("TouchScreen"), std::make_pair(1, std::int64_t{2}));
    advance(2);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{1}));
}

TEST_F(ZQTouchControllerTest, AnyUntouchedCellUnderTheFingerCounts)
{
    auto screen = openTouch();
    start(*screen);
    // Straight to the last cell of the path (a short stroke inside it, past the pan's 10-point start),
    // then along the top row.
    const Point last = screen->cells().back()->frame().center();
    ASSERT_TRUE(uit::stroke({last, {last.x + 15, last.y}}));
    // Only the cell under the finger goes, 83 - 1 = 82, and it is the path's last cell, not its
    // first.
    EXPECT_EQ(screen->btns().size(), 82u);
    EXPECT_EQ(std::find(screen->btns().begin(), screen->btns().end(), screen->cells().back()), screen->btns().end());
    // Indices 23 to 31 are the top row, nine cells, so 82 - 9 = 73 even though the stroke skips
    // the path's order.
    ASSERT_TRUE(uit::stroke(through(*screen, 23, 32)));
    EXPECT_EQ(screen->btns().size(), 73u);
}

TEST_F(ZQTouchControllerTest, TheCountdownFailsTheItemAsTheTestsOwnVerdict)
{
    auto screen = openTouch();
    start(*screen);
    // Thirty seconds after the start, the label shows 1s and nothing is stored yet.
    advance(30);
    EXPECT_EQ(screen->remanentTime()->text(), "1s");
    advance(0.5);
    EXPECT_EQ(stored("TouchScreen").first, 0);
    advance(0.6); // 31 s after the start: "0s", then the end
    EXPECT_EQ(screen->remanentTime()->text(), "0s");
    // A first value of 2 marks the failure; the second value here, 1, differs from the 2 stored by
    // the error button below.
    EXPECT_EQ(stored("TouchScreen"), std::make_pair(2, std::int64_t{1}));
    advance(1);
    // The delegate gets the code one second after the end.
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{2}));
}

TEST_F(ZQTouchControllerTest, TheErrorButtonFailsAtOnceAsTheOperators)
{
    auto screen = openTouch();
    start(*screen);
    ASSERT_TRUE(uit::tap(*screen->errorBtn()));
    // The tap stores the failure at once, with no wait.
    EXPECT_EQ(stored("TouchScreen"), std::make_pair(2, std::int64_t{2}));
    advance(0.9);
    EXPECT_TRUE(delegate->codes.empty());
    // The delegate still waits about one second: nothing at 0.9 s, code 2 at 1.1 s.
    advance(0.2);
    EXPECT_EQ(delegate->codes, (std::vector<TestResultCode>{2}));
    // Forty more seconds run past the countdown's 31-second end without producing a second code.
    advance(40);
    EXPECT_EQ(delegate->codes.size(), 1u) << "the countdown gives no second verdict";
}

} // namespace
