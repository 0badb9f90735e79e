// The list kit: generation of section view models from a description, the forwarding of actions, and
// the list screen that registers, reloads and serves rows, headers and footers.
#include "BaselibTestSupport.h"

#include "app/baselib/BaselibClasses.h"
#include "app/baselib/KelvoBaseTableViewController.h"
#include "app/baselib/KelvoRootNavigationController.h"
#include "host/foundation/ClassRegistry.h"
#include "host/ui/Label.h"
#include "tests/support/LogCapture.h"

#include <nlohmann/json.hpp>

using namespace host::ui;
using baselib_test::rgb;
using nlohmann::json;

namespace {

// The data object a list is generated from.
class Inventory : public JsonModelOf<Inventory, KelvoBaseModel> {
public:
    // Every field is optional; "missing" is never set, so it stays empty and gives the tests a nil
    // value to look up.
    static const JsonSchema& schema()
    {
        static const JsonSchema s = JsonSchema()
                                        .inherit(KelvoBaseModel::schema())
                                        .optionalField("title", &Inventory::title)
                                        .optionalField("items", &Inventory::items)
                                        .optionalField("footnote", &Inventory::footnote)
                                        .optionalField("missing", &Inventory::missing)
                                        .optionalField("detail", &Inventory::detail);
        return s;
    }
    std::optional<std::string> title;
    // Kept as raw JSON so that a reused cell item can walk it element by element, and a key path
    // such as "detail.brand" can reach inside it.
    json items;
    std::optional<std::string> footnote;
    std::optional<std::string> missing;
    json detail;
};

// Row view model that the descriptions name by its registered string. Each instance gets its own
// action subject, so actions sent to it can be forwarded onward, and its fixed height of 44 is
// what the screen test reads back.
class RowModel : public JsonModelOf<RowModel, KelvoListCellViewModel> {
public:
    RowModel() { setActionReceiver(std::make_shared<KelvoActionSubject>()); }
    static const JsonSchema& schema() { return KelvoListCellViewModel::schema(); }
    double heightForRowAtIndexPath(IndexPath) const override { return 44; }
};

// Header view model with its own action subject, so header actions can be forwarded in the same
// way as row actions.
class HeaderModel : public JsonModelOf<HeaderModel, KelvoListHeaderViewModel> {
public:
    HeaderModel() { setActionReceiver(std::make_shared<KelvoActionSubject>()); }
    static const JsonSchema& schema() { return KelvoListHeaderViewModel::schema(); }
};

// Shows string data as it is and any other JSON value as its dumped text, so whole arrays and
// objects can still appear in a row.
class TextCell : public KelvoTableViewCell {
public:
    void update() override
    {
        textLabel().setText(data().is_string() ? data().get<std::string>() : data().dump());
        textLabel().setFont(Font::system(15));
    }
};

// Header and footer view: a small grey label inset 15 points on each side, over a 0xF0F0F0 band,
// which is the colour the render checks sample.
class TextDecoration : public KelvoTableDecorateView {
public:
    TextDecoration()
    {
        m_label = std::make_shared<Label>();
        m_label->setFont(Font::system(12));
        m_label->setTextColor(Color::fromRgb(0x999999));
        contentView().addSubview(m_label);
        contentView().setBackgroundColor(Color::fromRgb(0xF0F0F0));
    }
    void update() override { m_label->setText(data().is_string() ? data().get<std::string>() : data().dump()); }
    void layoutSubviews() override
    {
        KelvoTableDecorateView::layoutSubviews();
        m_label->setFrame({15, 0, bounds().width() - 30, bounds().height()});
    }

private:
    std::shared_ptr<Label> m_label;
};

using LayoutFn = std::function<std::vector<KelvoSectionViewModelAttributeItemPtr>()>;

// Table view model whose section description comes from a function, so each test can state its own
// layout without needing a new subclass.
class DescribedList : public KelvoTableViewModel {
public:
    explicit DescribedList(LayoutFn layout) : m_layout(std::move(layout)) {}
    std::vector<KelvoSectionViewModelAttributeItemPtr> viewLayoutAttributes() const override { return m_layout(); }

private:
    LayoutFn m_layout;
};

// The key is a key path into the data object. With reuse set, the value is expected to be a
// collection and gives one row per element; without it, the whole value becomes a single row.
KelvoBaseModelPtr cellItem(const std::string& key, bool reuse, const std::string& cellClass = "KelvoTestTextCell")
{
    return KelvoCellViewModelAttributeItem::cellViewModelAttributeItemWithCellClass(cellClass, "KelvoTestRowModel", key, reuse);
}

KelvoBaseModelPtr headerItem(const std::string& key)
{
    return KelvoDecorateViewModelAttributeItem::decorateViewModeAttributeItemWithDecorateViewClass(
        "KelvoTestDecoration", "KelvoTestHeaderModel", key);
}

// The footer uses the library's own footer view model class name, so only the view class here is a
// test class.
KelvoBaseModelPtr footerItem(const std::string& key)
{
    return KelvoDecorateViewModelAttributeItem::decorateViewModeAttributeItemWithDecorateViewClass(
        "KelvoTestDecoration", "KelvoListFooterViewModel", key);
}

class KelvoListKitTest : public baselib_test::ScreenTest {
protected:
    Inventory data;

    // The descriptions name their classes by string, so both the library's classes and the test's
    // own must be in the registry before anything is generated.
    void SetUp() override
    {
        ScreenTest::SetUp();
        registerBaselibClasses();
        auto& r = host::ClassRegistry::shared();
        r.registerClass<RowModel>("KelvoTestRowModel", "model");
        r.registerClass<HeaderModel>("KelvoTestHeaderModel", "model");
        r.registerClass<TextCell>("KelvoTestTextCell", "view");
        r.registerClass<TextDecoration>("KelvoTestDecoration", "view");
        data.title = "质检项目";
        data.items = json::array({"无线网络", "蓝牙", "SIM卡"});
        data.footnote = "共 3 项";
        data.detail = {{"brand", "iPhone"}};
    }

    // A fresh list is built on each call; only the sections it generates from the fixture data are
    // kept.
    KelvoListSections generate(LayoutFn layout)
    {
        DescribedList list(std::move(layout));
        return list.generateViewModels(data);
    }
};

TEST_F(KelvoListKitTest, Generation)
{
    EXPECT_TRUE(generate([] { return std::vector<KelvoSectionViewModelAttributeItemPtr>{}; }).empty())
        << "an empty description gives no sections";

    // The section's key "missing" has no value, so the whole section is dropped, including its
    // items.
    auto nilSection = generate([] {
        return std::vector{KelvoSectionViewModelAttributeItem::sectionAttributeFor(
            "missing", [](auto& items) { items.push_back(cellItem("items", true)); })};
    });
    EXPECT_TRUE(nilSection.empty()) << "a nil section value gives no section, whatever its items";

    // The reused items give 3 rows, the plain items give 1 row, "detail.brand" gives 1 more, and
    // "missing" adds nothing, which makes 5 rows in total.
    auto rows = generate([] {
        return std::vector{KelvoSectionViewModelAttributeItem::sectionAttributeFor("title", [](auto& items) {
            items.push_back(cellItem("items", true));
            items.push_back(cellItem("items", false));
            items.push_back(cellItem("detail.brand", false));
            items.push_back(cellItem("missing", false));
        })};
    });
    ASSERT_EQ(rows.size(), 1u);
    const auto& cells = rows[0]->cellViewModels();
    ASSERT_EQ(cells.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i]->data(), data.items[i]);
        EXPECT_EQ(cells[i]->cellClass(), "KelvoTestTextCell");
        EXPECT_TRUE(dynamic_cast<RowModel*>(cells[i].get()));
    }
    EXPECT_EQ(cells[3]->data(), data.items) << "without reuse: one row with the whole value";
    EXPECT_EQ(cells[4]->data(), "iPhone") << "a key path goes inside the value";
    // The class is entered once for each item that has a value, not once per row: three items,
    // giving three entries for five rows.
    EXPECT_EQ(rows[0]->reusedViewClasses(), std::vector<std::string>(3, "KelvoTestTextCell"))
        << "a class is listed as often as it is met";
    EXPECT_FALSE(rows[0]->headerViewModel());
    EXPECT_FALSE(rows[0]->footerViewModel());

    // The header on "missing" has no value and leaves no header, so the later "title" header is
    // the one the section keeps.
    auto decorated = generate([] {
        return std::vector{KelvoSectionViewModelAttributeItem::sectionAttributeFor("title", [](auto& items) {
            items.push_back(headerItem("missing"));
            items.push_back(headerItem("title"));
            items.push_back(footerItem("footnote"));
        })};
    });
    ASSERT_EQ(decorated.size(), 1u);
    ASSERT_TRUE(decorated[0]->headerViewModel());
    EXPECT_EQ(decorated[0]->headerViewModel()->data(), "质检项目");
    EXPECT_EQ(decorated[0]->headerViewModel()->headerViewClass(), "KelvoTestDecoration");
    ASSERT_TRUE(decorated[0]->footerViewModel());
    EXPECT_EQ(decorated[0]->footerViewModel()->data(), "共 3 项");
    // Two entries, one for the header and one for the footer, both the decoration class.
    EXPECT_EQ(decorated[0]->reusedViewClasses().size(), 2u) << "the nil header adds no class";

    // A section whose key has a value but which lists no items is still produced, just with no
    // rows and no header.
    auto empty = generate([] {
        return std::vector{KelvoSectionViewModelAttributeItem::sectionAttributeFor("title", [](auto&) {})};
    });
    ASSERT_EQ(empty.size(), 1u) << "a section without items still exists";
    EXPECT_TRUE(empty[0]->cellViewModels().empty());
    EXPECT_FALSE(empty[0]->headerViewModel());
}

// "title" holds a plain string, so asking for reuse gives no rows, and the log records that the
// value is no collection.
TEST_F(KelvoListKitTest, AReusedValueThatIsNoCollectionGivesNoRows)
{
    testsupport::LogCapture log;
    auto sections = generate([] {
        return std::vector{KelvoSectionViewModelAttributeItem::sectionAttributeFor(
            "title", [](auto& items) { items.push_back(cellItem("title", true)); })};
    });
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_TRUE(sections[0]->cellViewModels().empty());
    EXPECT_TRUE(log.contains("is no collection"));
}

// The row sends types 1, 2 and 3, and the header sends 2. Type 2 goes to the controller from both
// of them, type 3 goes to the view model, and type 1 reaches neither target.
TEST_F(KelvoListKitTest, ActionsAreForwardedByType)
{
    DescribedList list([] {
        return std::vector{KelvoSectionViewModelAttributeItem::sectionAttributeFor("title", [](auto& items) {
            items.push_back(headerItem("title"));
            items.push_back(cellItem("items", true));
        })};
    });
    auto sections = list.generateViewModels(data);
    ASSERT_EQ(sections.size(), 1u);
    std::vector<std::uint64_t> toController, toViewModel;
    int controllerEnds = 0, viewModelEnds = 0;
    auto a = list.controllerAction()->subscribe([&](const KelvoDispatchActionPtr& x) { toController.push_back(x->actionType()); },
                                                [&] { ++controllerEnds; });
    auto b = list.viewModelAction()->subscribe([&](const KelvoDispatchActionPtr& x) { toViewModel.push_back(x->actionType()); },
                                               [&] { ++viewModelEnds; });
    auto send = [](const KelvoActionSubjectPtr& subject, std::uint64_t type) {
        auto action = std::make_shared<KelvoDispatchAction>();
        action->setActionType(type);
        subject->sendNext(action);
    };
    // Row 1 is the second element of the reused items, "蓝牙".
    const auto& row = sections[0]->cellViewModels()[1]->actionReceiver();
    const auto& header = sections[0]->headerViewModel()->actionReceiver();
    for (std::uint64_t type : {1, 2, 3})
        send(row, type);
    send(header, 2);
    EXPECT_EQ(toController, (std::vector<std::uint64_t>{2, 2}));
    EXPECT_EQ(toViewModel, (std::vector<std::uint64_t>{3}));
    // Completing one row's subject ends both outgoing streams, and each of them ends exactly once.
    row->sendCompleted();
    EXPECT_EQ(controllerEnds, 1) << "a view model's completion reaches the targets";
    EXPECT_EQ(viewModelEnds, 1);
}

class InventoryScreen : public KelvoBaseTableViewController {
public:
    KelvoNavigationBarStyle preferredNavigationBarStyle() const override { return KelvoNavigationBarStyle::White; }
};

TEST_F(KelvoListKitTest, ScreenRegistersReloadsAndServes)
{
    // Section 0, keyed by "title", has a header, 3 reused rows and a footer. Section 1, keyed by
    // "footnote", has 2 single rows, and the second of them names a cell class that was never
    // registered.
    auto list = std::make_shared<DescribedList>([] {
        return std::vector{KelvoSectionViewModelAttributeItem::sectionAttributeFor("title", [](auto& items) {
                               items.push_back(headerItem("title"));
                               items.push_back(cellItem("items", true));
                               items.push_back(footerItem("footnote"));
                           }),
                           KelvoSectionViewModelAttributeItem::sectionAttributeFor("footnote", [](auto& items) {
                               items.push_back(cellItem("detail.brand", false));
                               items.push_back(cellItem("footnote", false, "NoSuchCell"));
                           })};
    });
    // The sections are set before the screen exists, so the first table load already sees them.
    list->setSectionViewModels(list->generateViewModels(data));
    auto screen = std::make_shared<InventoryScreen>();
    screen->setViewModel(list);
    screen->setTitle("列表");
    auto root = std::make_shared<KelvoRootNavigationController>(screen);
    testsupport::LogCapture log;
    show(root);
    auto& table = *screen->tableView();
    EXPECT_EQ(table.frame(), screen->view()->bounds());
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRows(0), 3);
    EXPECT_EQ(table.numberOfRows(1), 2);
    // A present header or footer is 20 points tall. A missing header gives 0.01 and a missing
    // footer gives the automatic dimension, while rows take the 44 from RowModel.
    EXPECT_EQ(screen->heightForHeader(table, 0), 20.0);
    EXPECT_EQ(screen->heightForFooter(table, 0), 20.0);
    EXPECT_EQ(screen->heightForHeader(table, 1), 0.01) << "no header";
    EXPECT_EQ(screen->heightForFooter(table, 1), TableView::kAutomaticDimension) << "no footer";
    EXPECT_EQ(screen->heightForRow(table, {0, 0}), 44.0);

    auto cell = std::dynamic_pointer_cast<TextCell>(screen->cellForRow(table, {0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel().text(), "蓝牙");
    // The cell is given the action subject of its own row model, so whatever it sends follows the
    // forwarding tested above.
    EXPECT_EQ(cell->actionDispather(), list->sectionViewModels()[0]->cellViewModels()[1]->actionReceiver());
    // An unregistered class still yields a cell, but a plain one rather than a KelvoTableViewCell,
    // and the failure is logged.
    auto unknown = screen->cellForRow(table, {1, 1});
    ASSERT_TRUE(unknown) << "a row always gets a cell";
    EXPECT_FALSE(dynamic_cast<KelvoTableViewCell*>(unknown.get()));
    EXPECT_TRUE(log.contains("\"NoSuchCell\" names no cell class"));
    auto header = std::dynamic_pointer_cast<TextDecoration>(screen->viewForHeader(table, 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->data(), "质检项目");

    Image picture = render("list_screen");
    // 64 points of navigation bar, then 10 points down into the 20-point header band.
    EXPECT_EQ(at(picture, 300, 64 + 10), rgb(0xF0F0F0)) << "the header's band just below the bar";
    // 64 + 20 + 3 × 44 + 10 = 226: halfway into the footer that follows the three rows of section
    // 0.
    EXPECT_EQ(at(picture, 300, 64 + 20 + 3 * 44 + 10), rgb(0xF0F0F0)) << "the footer's band below the rows";

    // A new section list registers its classes and reloads the table.
    class PlainRow : public KelvoTableViewCell {};
    host::ClassRegistry::shared().registerClass<PlainRow>("KelvoTestPlainRow", "view");
    auto replacement = std::make_shared<KelvoListSectionViewModel>();
    for (int i = 0; i < 5; ++i) {
        auto row = std::make_shared<KelvoListCellViewModel>();
        row->setCellClass("KelvoTestPlainRow");
        row->setData(i);
        replacement->cellViewModels().push_back(row);
    }
    // Listing the class here is what lets setSectionViewModels register it before it reloads the
    // table.
    replacement->reusedViewClasses().push_back("KelvoTestPlainRow");
    list->setSectionViewModels({replacement});
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.numberOfRows(0), 5);
    // The last of the five rows already comes back as a PlainRow, so the class was registered
    // before the table was reloaded.
    EXPECT_TRUE(dynamic_cast<PlainRow*>(screen->cellForRow(table, {0, 4}).get())) << "registered before the reload";
}

} // namespace
