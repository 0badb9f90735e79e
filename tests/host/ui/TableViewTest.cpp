/*
 * Tests a table view whose data source and delegate are one object, with the table laid out at 375
 * by 667 points, 100 rows and CountingCell registered as "Cell". It checks that only on-screen
 * rows get cells and that cells are recycled while scrolling. It checks that row heights come from
 * the delegate, the default height or the cell's constraints, that taps select rows, and that
 * reloads and a header view move rows. Tests change the source's vectors and map and then call
 * reloadData. CountingCell's static counter, reset in SetUp, tells new cells from reused ones.
 */
#include "UiTestSupport.h"

#include "host/ui/ConstraintMaker.h"
#include "host/ui/TableView.h"
#include "host/ui/testing/Testing.h"

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

class CountingCell : public TableViewCell {
public:
    // Shared by every instance and every test, so SetUp resets it before each test counts
    // constructions.
    static int made;
    int reused = 0;
    std::shared_ptr<Label> title = std::make_shared<Label>();
    CountingCell(TableViewCellStyle style, std::string id) : TableViewCell(style, std::move(id))
    {
        ++made;
        // Zero lines lets the title wrap, so with automatic height a long title makes its row
        // taller.
        title->setNumberOfLines(0);
        title->setFont(Font::system(16));
        contentView().addSubview(title);
        // Insets of 10 above and below make an automatic row 20 points taller than the label, as
        // the height test checks.
        makeConstraints(*title, [&](ConstraintMaker& make) { make.edges().equalTo(contentViewPtr()).insets({10, 15, 10, 15}); });
    }
    // Summed over the visible cells in the first test to show that recycling happened.
    void prepareForReuse() override { ++reused; }
};
int CountingCell::made = 0;

class Source : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> rows;
    std::vector<IndexPath> selected;
    std::map<int, double> heights;
    int asked = 0;
    int numberOfRows(TableView&, int) override { return static_cast<int>(rows.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath ip) override
    {
        ++asked;
        // The unchecked cast holds only because SetUp registers CountingCell under "Cell".
        auto cell = std::static_pointer_cast<CountingCell>(table.dequeueReusableCell("Cell", ip));
        cell->title->setText(rows[ip.row]);
        return cell;
    }
    std::optional<double> heightForRow(TableView&, IndexPath ip) override
    {
        auto it = heights.find(ip.row);
        // No entry means no height from the delegate; in the height test row 2 has none and falls
        // back to 44.
        return it == heights.end() ? std::nullopt : std::optional<double>(it->second);
    }
    void didSelectRow(TableView&, IndexPath ip) override { selected.push_back(ip); }
};

class TableViewTest : public uitest::UiTest {
protected:
    std::shared_ptr<TableView> table = std::make_shared<TableView>();
    std::shared_ptr<Source> source = std::make_shared<Source>();
    void SetUp() override
    {
        UiTest::SetUp();
        CountingCell::made = 0;
        table->setFrame({0, 0, 375, 667});
        table->registerCellClass<CountingCell>("Cell");
        table->setDataSource(source);
        table->setDelegate(source);
        rootView().addSubview(table);
        for (int i = 0; i < 100; ++i)
            source->rows.push_back("第" + std::to_string(i) + "项");
    }
};

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndCellsAreReused)
{
    auto visible = table->indexPathsForVisibleRows();
    // 667 / 44 is about 15.2, so rows 0 to 15 begin above the bottom edge.
    ASSERT_EQ(visible.size(), 16u); // 667 / 44 rows start on screen
    EXPECT_EQ(visible.front(), (IndexPath{0, 0}));
    EXPECT_EQ(CountingCell::made, 16);
    // 100 rows times 44 points.
    EXPECT_DOUBLE_EQ(table->contentSize().height, 4400);

    table->scrollToRow({0, 50}, TableViewScrollPosition::Middle, false);
    // Row 50 starts at 2200 and its middle is at 2222; subtracting half of 667 gives an offset of
    // 1888.5.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 50 * 44 + 22 - 667 / 2.0);
    auto cell = table->cellForRow({0, 50});
    ASSERT_TRUE(cell);
    EXPECT_EQ(std::static_pointer_cast<CountingCell>(cell)->title->text(), "第50项");
    EXPECT_LE(CountingCell::made, 17) << "cells that scrolled away came back for the new rows";
    EXPECT_FALSE(table->cellForRow({0, 0}));
    int reuses = 0;
    for (auto& c : table->visibleCells())
        reuses += std::static_pointer_cast<CountingCell>(c)->reused;
    // At least 15 of the 16 on-screen cells came back through prepareForReuse.
    EXPECT_GE(reuses, 15);

    table->scrollToRow({0, 99}, TableViewScrollPosition::Top, false);
    // Top for row 99 would ask for 4356, but the offset is held to 4400 - 667 = 3733.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 4400 - 667) << "never past the end of the content";
}

TEST_F(TableViewTest, RowHeightsComeFromTheDelegateOrTheCellsConstraints)
{
    source->rows = {"短", "短", "短"};
    // Row 0 gets a tiny positive height, row 1 gets 90, and row 2 has no entry.
    source->heights = {{0, 0.01}, {1, 90}};
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForRow({0, 0}), Rect(0, 0, 375, 0.01));
    // Rows stack, so row 1 begins where row 0's 0.01 ends.
    EXPECT_EQ(table->rectForRow({0, 1}), Rect(0, 0.01, 375, 90));
    EXPECT_EQ(table->rectForRow({0, 2}).height(), 44);

    source->heights.clear();
    std::string longText;
    for (char c : {'x', 'y', 'z'})
        longText.append(30, c).append(" ");
    source->rows = {"短", longText};
    table->setRowHeight(TableView::kAutomaticDimension);
    table->reloadData();
    double oneLine = table->rectForRow({0, 0}).height();
    double several = table->rectForRow({0, 1}).height();
    Label probe;
    probe.setFont(Font::system(16));
    probe.setText("短");
    // The 20 is the two vertical insets of 10.
    EXPECT_DOUBLE_EQ(oneLine, probe.intrinsicContentSize().height + 20) << "the label plus its insets";
    // Rearranged, several - 20 > 2 * (oneLine - 20): the long label is taller than two one-line
    // labels.
    EXPECT_GT(several, 2 * oneLine - 20) << "long text takes several lines";
}

TEST_F(TableViewTest, TappingARowSelectsItAndTellsTheDelegate)
{
    EXPECT_TRUE(uit::tapRow(*table, {0, 3}));
    EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 3}}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_TRUE(table->cellForRow({0, 3})->isSelected());
    env.advance(host::Seconds(1));
    // Row 60 starts at 60 * 44 = 2640, far below the first screen.
    uit::tapRow(*table, {0, 60});
    EXPECT_EQ(source->selected.back(), (IndexPath{0, 60}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 60}));

    table->setAllowsSelection(false);
    env.advance(host::Seconds(1));
    uit::tapRow(*table, {0, 61});
    // The count stays at 2, so the tap on a table that disallows selection was not reported.
    EXPECT_EQ(source->selected.size(), 2u);
}

TEST_F(TableViewTest, ReloadShowsNewDataAndHeaderViewsTakeTheirPlace)
{
    auto header = View::create({0, 0, 10, 120});
    table->setTableHeaderView(header);
    source->rows = {"a", "b"};
    table->reloadData();
    table->layoutIfNeeded();
    // The header is stretched to the table's width and keeps its own height.
    EXPECT_EQ(header->frame(), Rect(0, 0, 375, 120));
    EXPECT_EQ(table->rectForRow({0, 0}).y(), 120);
    // Header height plus two rows of 44.
    EXPECT_DOUBLE_EQ(table->contentSize().height, 120 + 88);
    source->rows = {"c"};
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<CountingCell>(table->cellForRow({0, 0}))->title->text(), "c");
    // An identifier with no registered class yields a null cell.
    EXPECT_FALSE(table->dequeueReusableCell("Unregistered", {0, 0}));
}

} // namespace
