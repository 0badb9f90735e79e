// Builds a screen like the application's inspection list from the view layer's parts and renders it.
// Set UI_SAMPLE_DIR to keep the pictures for a look.
#include "UiTestSupport.h"

#include "host/ui/Button.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/HUD.h"
#include "host/ui/Label.h"
#include "host/ui/NavigationController.h"
#include "host/ui/PopupMenu.h"
#include "host/ui/Renderer.h"
#include "host/ui/ShapeLayer.h"
#include "host/ui/TableView.h"
#include "host/ui/testing/Testing.h"

#include <cmath>
#include <cstdlib>

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

// Parses a hex colour and dereferences the result without a check, so every text passed to it must
// parse.
Color hex(const char* text) { return *Color::parseHex(text); }

// List cell: a white rounded holder inset inside a grey content view, with the title pinned left
// and the status pinned right, both centred vertically.
class ItemCell : public TableViewCell {
public:
    std::shared_ptr<View> holder = View::create();
    std::shared_ptr<Label> title = Label::create();
    std::shared_ptr<Label> status = Label::create();
    ItemCell(TableViewCellStyle style, std::string id) : TableViewCell(style, std::move(id))
    {
        setSelectionStyle(TableViewCellSelectionStyle::None);
        contentView().setBackgroundColor(hex("#f0f0f0"));
        holder->setBackgroundColor(Color::white());
        holder->layer()->setCornerRadius(4);
        contentView().addSubview(holder);
        // Insets are top, left, bottom, right. For a 90-point row on a 375-point screen they give
        // a holder of 345 by 80 at (15, 8), which the test checks.
        makeConstraints(*holder, [&](ConstraintMaker& make) { make.edges().equalTo(contentViewPtr()).insets({8, 15, 2, 15}); });
        title->setFont(Font::system(16));
        title->setTextColor(hex("454545"));
        holder->addSubview(title);
        makeConstraints(*title, [&](ConstraintMaker& make) {
            make.centerY().equalTo(holder);
            make.left().equalTo(holder).offset(30);
        });
        status->setFont(Font::system(14));
        status->setTextAlignment(TextAlignment::Right);
        holder->addSubview(status);
        makeConstraints(*status, [&](ConstraintMaker& make) {
            make.centerY().equalTo(holder);
            make.right().equalTo(holder).offset(-15);
        });
    }
};

// Acts as its own table data source and delegate. sharedAs hands the table shared pointers to this
// object, so it must already be owned by a shared_ptr when its view loads.
class ListScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::pair<std::string, std::string>> items = {
        {"WIFI", "正常"}, {"蓝牙", "检测中"}, {"指南针", "未检测"}, {"前置摄像头", "有斑"}, {"屏幕显示", "无法检测"},
    };
    std::shared_ptr<TableView> table = std::make_shared<TableView>();
    std::shared_ptr<View> header = View::create();
    std::shared_ptr<Button> mainButton = Button::create();

    void viewDidLoad() override
    {
        View& v = *view();
        v.setBackgroundColor(hex("#f0f0f0"));
        double w = v.bounds().width();
        // The header is a w by w square used as the table header, so it scrolls with the rows.
        header->setFrame({0, 0, w, w});
        header->setBackgroundColor(hex("#5772ff"));
        // With w = 375 the ring's radius is 107.5 and its centre is 40 points above the header's
        // middle.
        double r = w / 2 - 80;
        Point c{w / 2, w / 2 - 40};
        auto base = ShapeLayer::create();
        base->setPath(BezierPath::arc(c, r, 0, 2 * M_PI, true));
        base->setFillColor(std::nullopt);
        base->setStrokeColor(hex("#8a9dff"));
        base->setLineWidth(3);
        header->layer()->addSublayer(base);
        auto step = ShapeLayer::create();
        step->setPath(BezierPath::arc(c, r, M_PI, 3 * M_PI, true));
        step->setFillColor(std::nullopt);
        step->setStrokeColor(Color::white());
        step->setLineWidth(3);
        step->setLineCap(LineCap::Round);
        // The white arc covers two fifths of the ring, matching the "2/5" label under the button.
        step->setStrokeEnd(2.0 / 5.0);
        header->layer()->addSublayer(step);
        auto centerButton = Button::create();
        centerButton->setTitle("继续检测");
        centerButton->setTitleColor(hex("#597dff"));
        centerButton->titleLabel()->setFont(Font::boldSystem(18));
        centerButton->setBackgroundColor(Color::white());
        centerButton->layer()->setCornerRadius(18);
        centerButton->setClipsToBounds(true);
        centerButton->setAccessibilityIdentifier("centerButton");
        header->addSubview(centerButton);
        makeConstraints(*centerButton, [&](ConstraintMaker& make) {
            make.centerX().equalTo(header);
            make.top().equalTo(header->centerYAnchor()).offset(-10);
            // 2 × 107.5 − 84 = 131 points, the width the test expects for the button.
            make.width().equalTo(2 * r - 84);
            make.height().equalTo(36);
        });
        auto logo = Label::create();
        logo->setText("验机助手");
        logo->setFont(Font::boldSystem(28));
        logo->setTextColor(Color::white());
        header->addSubview(logo);
        makeConstraints(*logo, [&](ConstraintMaker& make) {
            make.centerX().equalTo(header);
            make.bottom().equalTo(header->centerYAnchor()).offset(-40);
        });
        auto stepTitle = Label::create();
        stepTitle->setText("2/5");
        stepTitle->setFont(Font::system(12));
        stepTitle->setTextColor(Color(1, 1, 1, 0.6));
        header->addSubview(stepTitle);
        makeConstraints(*stepTitle, [&](ConstraintMaker& make) {
            make.centerX().equalTo(centerButton);
            make.top().equalTo(centerButton->bottomAnchor()).offset(15);
        });
        table->setSeparatorStyle(TableViewSeparatorStyle::None);
        table->setBackgroundColor(hex("#f0f0f0"));
        table->registerCellClass<ItemCell>("ZQQualityCheckItemCell");
        table->setDataSource(sharedAs<TableViewDataSource>());
        table->setDelegate(sharedAs<TableViewDelegate>());
        table->setTableHeaderView(header);
        v.addSubview(table);
        auto footer = View::create();
        footer->setBackgroundColor(hex("#f0f0f0"));
        v.addSubview(footer);
        // The footer is pinned to the bottom at 80 points tall, and the table runs from 64 down to
        // the footer. On a 667-point screen that gives 667 − 64 − 80 = 523.
        makeConstraints(*footer, [&](ConstraintMaker& make) {
            make.left().right().bottom().equalTo(view());
            make.height().equalTo(80);
        });
        makeConstraints(*table, [&](ConstraintMaker& make) {
            make.left().right().equalTo(view());
            make.top().equalTo(view()).offset(64);
            make.bottom().equalTo(footer->topAnchor());
        });
        mainButton->setTitle("暂停检测");
        mainButton->setBackgroundColor(hex("#5772ff"));
        mainButton->layer()->setCornerRadius(4);
        mainButton->titleLabel()->setFont(Font::system(15));
        footer->addSubview(mainButton);
        // Inside the 80-point footer the insets leave a 345 by 50 button at (15, 10), relative to
        // the footer.
        makeConstraints(*mainButton, [&](ConstraintMaker& make) { make.edges().equalTo(footer).insets({10, 15, 20, 15}); });
        title = "质量检测";
    }
    // The same rows in every section; the section argument is ignored.
    int numberOfRows(TableView&, int) override { return static_cast<int>(items.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath ip) override
    {
        // The static cast relies on ItemCell being registered under this identifier in
        // viewDidLoad.
        auto cell = std::static_pointer_cast<ItemCell>(t.dequeueReusableCell("ZQQualityCheckItemCell", ip));
        cell->title->setText(items[ip.row].first);
        cell->status->setText(items[ip.row].second);
        // The "checking" status is drawn lighter than the other statuses.
        cell->status->setTextColor(hex(items[ip.row].second == "检测中" ? "c6c6c6" : "A0A5C1"));
        return cell;
    }
    // The second row is 90 points tall and every other row 70, which gives the 80-point holder
    // checked by the test.
    std::optional<double> heightForRow(TableView&, IndexPath ip) override { return ip.row == 1 ? 90 : 70; }
    std::string title;
};

// Builds the list inside a navigation controller in a real window, checks the frames produced by
// constraints, then compares screenshots taken with and without overlays.
TEST(SampleScreen, InspectionListRendersWithTextRingsAndOverlays)
{
    host::ScopedAppEnvironment env;
    auto window = Window::create();
    auto list = std::make_shared<ListScreen>();
    auto nav = std::make_shared<NavigationController>(list);
    list->setTitle("质量检测");
    window->setRootViewController(nav);
    window->makeKeyAndVisible();

    EXPECT_TRUE(uit::findByText("蓝牙"));
    EXPECT_TRUE(uit::findByText("继续检测"));
    EXPECT_EQ(uit::findById("centerButton")->frame().width(), 2 * (375 / 2.0 - 80) - 84);
    EXPECT_EQ(list->mainButton->frame(), Rect(15, 10, 345, 50));
    EXPECT_EQ(list->table->frame(), Rect(0, 64, 375, 667 - 64 - 80));
    // Row 1 is the 90-point row, so its holder is 90 − 8 − 2 = 80 points tall.
    auto cell = std::static_pointer_cast<ItemCell>(list->table->cellForRow({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->holder->frame(), Rect(15, 8, 345, 80));

    Image plain = uit::screenshot();
    // The screenshot is at scale 2, so pixel (20, 600) is point (10, 300): inside the header,
    // below the table's 64-point top and left of the rings.
    EXPECT_EQ(plain.pixel(20, 300 * 2), (Image::Rgba{0x57, 0x72, 0xFF, 255})) << "the blue header";
    HUD::showErrorWithStatus("获取ProductId失败");
    PopupMenu::showAtPoint({360, 64}, {"设备信息", "设置", "清除小型号"}, {}, 150);
    Image overlays = uit::screenshot();
    // The pictures are written only when the variable is set, and the write results are ignored.
    if (const char* dir = std::getenv("UI_SAMPLE_DIR")) {
        Renderer::writePng(plain, std::filesystem::path(dir) / "sample-list.png");
        Renderer::writePng(overlays, std::filesystem::path(dir) / "sample-overlays.png");
    }
    // The overlay's box darkens the middle of the screen.
    auto centre = overlays.pixel(375, 667);
    // Pixel (375, 667) is the screen's centre point (187.5, 333.5) at scale 2, where the status
    // box sits.
    EXPECT_NE(centre, plain.pixel(375, 667));
}

} // namespace
