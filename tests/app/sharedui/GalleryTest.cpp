// Renders every shared view and checks what the picture shows: the colours the views are given, their
// texts drawn, the overlays dimming what is behind them. The pictures are written as PNGs for a person
// to look at: set SHAREDUI_RENDER_DIR to keep them (e.g. SHAREDUI_RENDER_DIR=/tmp/sharedui); without it
// they go to the test's container.
#include "SharedUITestSupport.h"
#include "tests/support/PictureCheck.h"

#include "app/sharedui/AlertViewTool.h"
#include "app/sharedui/AppCollectionViewCell.h"
#include "app/sharedui/CheckBoxButton.h"
#include "app/sharedui/CustomAlertWindow.h"
#include "app/sharedui/FailedToast.h"
#include "app/sharedui/GeneralAlertView.h"
#include "app/sharedui/IconFontCategory.h"
#include "app/sharedui/IconLabel.h"
#include "app/sharedui/InquiryWebViewController.h"
#include "app/sharedui/InsetsLabel.h"
#include "app/sharedui/InsetsTextField.h"
#include "app/sharedui/KelvoAlertView_.h"
#include "app/sharedui/MarkView.h"
#include "app/sharedui/MasterDetailButton.h"
#include "app/sharedui/OutlineButton.h"
#include "app/sharedui/ProductPropertyTableViewCell.h"
#include "app/sharedui/RoundedButton.h"
#include "app/sharedui/RoundedRectButton.h"
#include "app/sharedui/ZQAlertView.h"
#include "app/sharedui/ZQAssistButton.h"
#include "app/sharedui/ZQBaseUIViewController.h"
#include "app/sharedui/ZQBaseViewController.h"
#include "app/sharedui/ZQButton.h"
#include "app/sharedui/ZQDragView.h"
#include "app/sharedui/ZQInfoCell.h"
#include "app/sharedui/ZQMistakeView.h"
#include "app/sharedui/ZQToast.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Renderer.h"
#include "host/ui/testing/Testing.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;
using namespace testsupport::picture;
using Rgba = Image::Rgba;

// The visible view showing text (a label, a button's title, a field's text).
View& shown(const std::string& text)
{
    View* view = uit::findByText(text);
    if (!view)
        throw std::runtime_error("no visible view shows " + text);
    return *view;
}

// The text's glyphs are drawn: enough pixels of its view stand out from its background.
::testing::AssertionResult drawn(const Image& shot, const std::string& text, int minimum = 40)
{
    View* view = uit::findByText(text);
    if (!view)
        return ::testing::AssertionFailure() << "no visible view shows \"" << text << "\"";
    const int ink = inkIn(shot, *view);
    if (ink >= minimum)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\": " << ink << " pixels drawn";
}

class TitledScreen : public ZQBaseViewController {
public:
    std::string title;
    void viewDidLoad() override
    {
        ZQBaseViewController::viewDidLoad();
        navTitleLabel()->setText(title);
        rightBtn()->setTitle("完成");
        view()->setBackgroundColor(Color::fromRgb(0xF0F0F0));
    }
};

class QuestionnaireScreen : public ZQBaseUIViewController {
public:
    void viewDidLoad() override
    {
        ZQBaseUIViewController::viewDidLoad();
        navTitleLabel()->setText("预检问卷");
    }
};

class GalleryTest : public SharedUITest {
protected:
    std::filesystem::path dir;

    void SetUp() override
    {
        SharedUITest::SetUp();
        const char* kept = std::getenv("SHAREDUI_RENDER_DIR");
        dir = kept && *kept ? std::filesystem::path(kept) : env.container().tmp() / "sharedui";
        std::filesystem::create_directories(dir);
    }
    // The screen's picture (a 375 x 667 pt screen at 2x), written for a person and returned for the checks.
    Image saveScreen(const std::string& name)
    {
        if (window)
            window->layoutIfNeeded();
        Image shot = uit::screenshot();
        EXPECT_EQ(shot.width(), 750);
        EXPECT_EQ(shot.height(), 1334);
        EXPECT_TRUE(host::ui::writePng(shot, dir / (name + ".png")).ok()) << name;
        return shot;
    }
    // A white screen in the navigation stack, its platform bar hidden, holding the views.
    std::shared_ptr<ViewController> canvasScreen(const std::string& title)
    {
        auto screen = std::make_shared<TitledScreen>();
        screen->title = title;
        auto nav = showInNavigation(std::make_shared<ViewController>());
        nav->setNavigationBarHidden(true);
        nav->pushViewController(screen, false);
        return screen;
    }
};

TEST_F(GalleryTest, BaseScreens)
{
    auto base = canvasScreen("设备信息");
    auto shot = saveScreen("base_screen");
    // The white bar with its title over the screen's own grey.
    EXPECT_TRUE(near(pointAt(shot, 187, 400), 0xF0F0F0));
    EXPECT_TRUE(near(pointAt(shot, 120, 42), 0xFFFFFF));
    EXPECT_TRUE(drawn(shot, "设备信息"));
    EXPECT_TRUE(drawn(shot, "完成"));

    auto blue = std::make_shared<QuestionnaireScreen>();
    auto nav = showInNavigation(std::make_shared<ViewController>());
    nav->pushViewController(blue, false);
    shot = saveScreen("blue_screen");
    // The blue bar ("0x535bf5") with the white title.
    EXPECT_TRUE(near(pointAt(shot, 120, 42), 0x535BF5));
    EXPECT_TRUE(drawn(shot, "预检问卷"));
    EXPECT_TRUE(near(pointAt(shot, 187, 400), 0xFFFFFF));

    ASSERT_TRUE(uit::tap(*blue->rightBtn()));
    advance(0.5);
    shot = saveScreen("blue_screen_menu");
    // The menu: white, its items in "#454545" below the bar.
    auto menu = uit::visibleMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(near(backgroundOf(shot, *menu), 0xFFFFFF));
    for (const char* item : {"设备信息", "设置"}) {
        SCOPED_TRACE(item);
        EXPECT_TRUE(drawn(shot, item));
        const View& label = shown(item);
        EXPECT_GT(count(shot, label, [](Rgba c) { return distance(c, hex(0x454545)) < 60; }), 30);
    }
}

TEST_F(GalleryTest, Alerts)
{
    auto screen = canvasScreen("提示");
    // What an alert must look like: the screen behind dimmed, the card's texts drawn.
    auto expectAlert = [&](const Image& shot, std::vector<std::string> texts) {
        const Rgba behind = pointAt(shot, 4, 300);
        EXPECT_LT(behind.r, 0xC0) << "the screen behind is dimmed";
        EXPECT_EQ(behind.r, behind.b) << "dimmed grey";
        for (const auto& text : texts) {
            SCOPED_TRACE(text);
            EXPECT_TRUE(drawn(shot, text));
        }
    };
    auto two = KelvoAlertView_::initWithTitle(std::string("温馨提示"), "提交后将无法修改检测结果，确认提交吗？",
                                              std::string("取消"), std::string("确认"), {});
    two->showKelvoAlertView();
    advance(1);
    auto shot = saveScreen("kelvo_alert_two_buttons");
    expectAlert(shot, {"温馨提示", "提交后将无法修改检测结果，确认提交吗？", "取消", "确认"});
    EXPECT_TRUE(near(backgroundOf(shot, shown("温馨提示")), 0xFFFFFF));
    // The confirming answer stands out in blue, the other does not.
    EXPECT_GT(count(shot, shown("确认"), bluish), 30);
    EXPECT_EQ(count(shot, shown("取消"), bluish), 0);
    two->dismissAlertView();

    auto column = KelvoAlertView_::initWithTitle(std::string("后壳是否有破损？"), std::nullopt,
                                                 std::vector<std::string>{"有破损", "无破损"}, {});
    column->showKelvoAlertView();
    advance(1);
    shot = saveScreen("kelvo_alert_column");
    expectAlert(shot, {"后壳是否有破损？", "有破损", "无破损"});
    // One answer below the other.
    EXPECT_GT(shown("无破损").convertRect(shown("无破损").bounds(), nullptr).minY(),
              shown("有破损").convertRect(shown("有破损").bounds(), nullptr).maxY() - 1);
    column->dismissAlertView();

    auto general = GeneralAlertView::initWithFrame(Screen::main().bounds(), std::string("报告已生成"),
                                                   std::string("请使用扫码枪扫描报告二维码"), imageNamed("item_normal"));
    screen->view()->addSubview(general);
    shot = saveScreen("general_alert");
    expectAlert(shot, {"报告已生成", "请使用扫码枪扫描报告二维码"});
    general->removeFromSuperview();

    auto notice = ZQAlertView::initWithMsg("该设备已开启激活锁，请先关闭后再检测");
    window->addSubview(notice);
    shot = saveScreen("zq_alert");
    expectAlert(shot, {"该设备已开启激活锁，请先关闭后再检测"});
    notice->removeFromSuperview();

    AlertViewTool::showAlertView(*screen, "清除日志", "确定要清除所有日志吗？", "取消", "确定", [] {});
    advance(1);
    shot = saveScreen("alert_tool");
    expectAlert(shot, {"清除日志", "确定要清除所有日志吗？", "取消", "确定"});
}

TEST_F(GalleryTest, EnglishAlert)
{
    ZQLanguageConfig::setUserLanguage("en");
    canvasScreen(ZQLocalized("设备信息"));
    const std::string cancel = ZQLocalized("取消"), confirm = ZQLocalized("确认");
    auto alert = KelvoAlertView_::initWithTitle(std::string("Notice"), "Submit the results now?", cancel, confirm, {});
    alert->showKelvoAlertView();
    advance(1);
    auto shot = saveScreen("kelvo_alert_english");
    // The answers come from the English table, in capitals as English button titles are; every text is drawn.
    auto capitals = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    EXPECT_NE(cancel, "取消");
    EXPECT_NE(confirm, "确认");
    for (const auto& text : {std::string("Notice"), std::string("Submit the results now?"), capitals(cancel), capitals(confirm),
                             ZQLocalized("设备信息")}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(drawn(shot, text, 20));
    }
    if (HasFailure())
        return;
    EXPECT_GT(count(shot, shown(capitals(confirm)), bluish), 10);
}

TEST_F(GalleryTest, ToastsAndOverlays)
{
    auto screen = canvasScreen("震动功能");
    auto greens = [&](const Image& shot) { return count(shot, *window, greenish); };
    auto reds = [&](const Image& shot) { return count(shot, *window, reddish); };
    const int barGreens = greens(saveScreen("toast_none")); // the bar's "完成"

    ZQToast::showPassIn(*screen->view());
    advance(0.3);
    auto shot = saveScreen("toast_pass");
    // A white card in the middle with a green pass mark.
    EXPECT_TRUE(near(pointAt(shot, 140, 290), 0xFFFFFF));
    EXPECT_GT(greens(shot) - barGreens, 1500);
    EXPECT_LT(reds(shot), 50);
    advance(1);
    ZQToast::showFailIn(*screen->view());
    advance(0.3);
    shot = saveScreen("toast_fail");
    EXPECT_GT(reds(shot), 1500);
    EXPECT_LT(greens(shot) - barGreens, 50);
    advance(1);

    // The overlay shows the failure's text: its code, or for a model that did not match, the model (the
    // default profile's).
    for (auto [code, name, part] : {std::tuple{100003, "hud_failed_toast", "100003"},
                                    std::tuple{100009, "hud_model_mismatch", "iPhone12,1"}}) {
        SCOPED_TRACE(code);
        showFailedToast(code, std::nullopt);
        advance(0.3);
        shot = saveScreen(name);
        const auto hud = uit::hudState();
        ASSERT_TRUE(hud.visible);
        EXPECT_NE(hud.status.find(part), std::string::npos) << hud.status;
        EXPECT_TRUE(drawn(shot, hud.status));
        advance(3);
    }
}

TEST_F(GalleryTest, Buttons)
{
    auto screen = canvasScreen("按钮");
    View& v = *screen->view();
    auto add = [&](std::shared_ptr<View> view, Rect frame) {
        view->setFrame(frame);
        v.addSubview(view);
    };
    auto filled = ZQButton::initWithBgColor("10CE6F", "0DBA63");
    filled->setTitle("提交报告");
    add(filled, {20, 80, 335, 48});
    auto retest = ZQAssistButton::initWithTitle("重新检测", "5772FF");
    add(retest, {20, 140, 160, 48});
    auto skip = ZQAssistButton::initWithTitle("跳过");
    add(skip, {195, 140, 160, 48});
    auto outline = OutlineButton::initOutlineButton();
    outline->setTitle("不支持");
    add(outline, {20, 200, 160, 40});
    auto box = CheckBoxButton::initRoundedButton();
    box->setTitle("已检查");
    box->setChecked(true);
    add(box, {195, 200, 75, 40});
    auto unchecked = CheckBoxButton::initRoundedButton();
    unchecked->setTitle("未检查");
    add(unchecked, {280, 200, 75, 40});
    auto rounded = RoundedButton::initRoundedButton();
    rounded->setTitle("开始");
    add(rounded, {20, 252, 160, 44});
    auto rect = RoundedRectButton::initButton();
    rect->setTitle("确定");
    add(rect, {195, 252, 160, 44});
    auto detail = MasterDetailButton::initButton(Color::fromRgb(0xCCCCCC), Color::fromRgb(0x333333), false);
    detail->setTitle(std::string("屏幕显示（有亮点）"));
    add(detail, {20, 310, 335, 64});
    auto checked = MasterDetailButton::initButton(Color::fromRgb(0xCCCCCC), Color::fromRgb(0x333333), false);
    checked->setCheckedBorderColor(Color::fromRgb(0x5772FF), Color::fromRgb(0x5772FF));
    checked->setTitle(std::string("外壳划痕"));
    checked->setChecked(true);
    add(checked, {20, 386, 335, 56});
    auto picture = MasterDetailButton::initButton(Color::fromRgb(0xCCCCCC), Color::fromRgb(0x333333), true);
    picture->setIsExistImg(true);
    picture->setTitle(std::string("屏幕主区域碎/裂(影响显示)"));
    picture->setImage(std::string("crack"));
    add(picture, {20, 456, 335, 90});
    auto shot = saveScreen("buttons");

    // The filled button in its colour with its title drawn on it.
    EXPECT_TRUE(near(backgroundOf(shot, *filled), 0x10CE6F));
    EXPECT_GT(inkIn(shot, *filled), 200);
    // The assist button framed and titled in the colour it was given; the plain one is not blue.
    EXPECT_TRUE(near(at(shot, *retest, 0, 0.5), 0x5772FF, 60));
    EXPECT_GT(count(shot, *retest, bluish), 300);
    EXPECT_GT(inkIn(shot, *skip), 200);
    EXPECT_EQ(count(shot, *skip, bluish), 0);
    // The outline button's frame is red; a checked box is framed in green, an unchecked one in grey.
    EXPECT_TRUE(reddish(at(shot, *outline, 0, 0.5)));
    EXPECT_TRUE(greenish(at(shot, *box, 0, 0.5)));
    const Rgba grey = at(shot, *unchecked, 0, 0.5);
    EXPECT_LT(std::abs(grey.r - grey.g) + std::abs(grey.g - grey.b), 12);
    EXPECT_LT(grey.r, 0xE0);
    EXPECT_TRUE(drawn(shot, "已检查"));
    EXPECT_TRUE(drawn(shot, "未检查"));
    // The two green buttons.
    EXPECT_TRUE(greenish(backgroundOf(shot, *rounded)));
    EXPECT_TRUE(greenish(backgroundOf(shot, *rect)));
    // The master-detail buttons: framed in the border colour given, blue once checked; the picture drawn.
    EXPECT_TRUE(near(at(shot, *detail, 0.5, 0), 0xCCCCCC, 30));
    EXPECT_TRUE(near(at(shot, *checked, 0.5, 0), 0x5772FF, 60));
    EXPECT_GT(count(shot, *checked, bluish), 200);
    EXPECT_GT(count(shot, *picture, reddish), 20) << "the crack picture";
}

TEST_F(GalleryTest, IconFont)
{
    auto screen = canvasScreen("图标");
    View& v = *screen->view();
    const auto& table = ZQIconFont::iconTable();
    std::vector<std::shared_ptr<Label>> icons;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double x = 10 + static_cast<double>(i % 4) * 90, y = 80 + static_cast<double>(i / 4) * 80;
        auto icon = Label::create({x + 25, y, 40, 40});
        icon->setTextAlignment(TextAlignment::Center);
        IconFontCategory::setIcon(*icon, *IconFontCategory::iconfont(std::string(table[i].first))()->size()(24)->color()("#6d7793"));
        v.addSubview(icon);
        icons.push_back(icon);
        auto name = Label::create({x, y + 40, 90, 20});
        name->setFont(Font::system(11));
        name->setTextAlignment(TextAlignment::Center);
        name->setText(std::string(table[i].first));
        v.addSubview(name);
    }
    auto shot = saveScreen("icon_font");
    // Every icon is a glyph of the icon font, drawn in the colour asked for.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(table[i].first);
        EXPECT_GT(count(shot, *icons[i], [](Rgba c) { return distance(c, hex(0x6D7793)) < 40; }), 20);
    }
}

TEST_F(GalleryTest, SmallViews)
{
    auto screen = canvasScreen("小组件");
    View& v = *screen->view();
    auto drag = ZQDragView::initWithFrame({62, 74, 250, 160});
    drag->setTip("听到声音了吗？");
    v.addSubview(drag);
    auto marks = std::make_shared<MarkView>(Rect{20, 244, 160, 90});
    marks->setBackgroundColor(Color::white());
    marks->updateMarkRects({Rect{10, 10, 60, 40}, Rect{80, 30, 70, 50}});
    v.addSubview(marks);
    auto warning = std::make_shared<ZQMistakeView>(Rect{190, 244, 175, 40});
    warning->setText("请先拔出SIM卡");
    v.addSubview(warning);
    auto iconLabel = IconLabel::initWithImage(std::string("pass"), std::string("已通过"));
    iconLabel->setFrame({190, 290, 120, 24});
    v.addSubview(iconLabel);
    auto inset = std::make_shared<InsetsLabel>(Rect{20, 344, 160, 40});
    inset->setEdgeInsets({5, 10, 5, 10});
    inset->setBackgroundColor(Color::fromRgb(0xDDE6FF));
    inset->setText("内边距文字");
    v.addSubview(inset);
    auto field = std::make_shared<InsetsTextField>(Rect{190, 344, 165, 40});
    field->setBorderStyle(TextBorderStyle::Line);
    field->setPlaceholder("请输入工号");
    v.addSubview(field);

    auto info = std::make_shared<ZQInfoCell>();
    info->setFrame({0, 394, 375, 44});
    info->showWith("IMEI", "356789012345678");
    v.addSubview(info);
    auto passed = std::make_shared<ZQInfoCell>();
    passed->setFrame({0, 438, 375, 44});
    passed->showWith("保修状态", "");
    passed->showSuccessIcon();
    v.addSubview(passed);
    auto property = ProductPropertyTableViewCell::initWithStyle(TableViewCellStyle::Default, "p");
    property->setFrame({0, 482, 375, 50});
    property->nameLabel()->setText("内存容量");
    property->valueLabel()->setText("128G");
    v.addSubview(property);
    auto loading = ProductPropertyTableViewCell::initWithStyle(TableViewCellStyle::Default, "p");
    loading->setFrame({0, 532, 375, 50});
    loading->nameLabel()->setText("颜色");
    loading->setShowIndicator(true);
    v.addSubview(loading);
    auto tile = AppCollectionViewCell::initWithFrame({0, 584, 375, 0});
    tile->nameLabel()->setText("蓝牙");
    tile->resultImageView()->setImage(imageNamed("pass"));
    v.addSubview(tile);
    auto shot = saveScreen("small_views");

    for (const char* text : {"听到声音了吗？", "请先拔出SIM卡", "已通过", "内边距文字", "请输入工号", "IMEI", "356789012345678",
                             "保修状态", "内存容量", "128G", "颜色", "蓝牙"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(drawn(shot, text, 20));
    }
    // The marks are red outlines on the white they were given; none falls outside them.
    EXPECT_TRUE(near(backgroundOf(shot, *marks), 0xFFFFFF));
    EXPECT_GT(count(shot, *marks, reddish), 200);
    EXPECT_TRUE(near(at(shot, *marks, 0.02, 0.95), 0xFFFFFF));
    // The inset label's own background, and its text kept off the left edge by its inset.
    EXPECT_TRUE(near(backgroundOf(shot, *inset), 0xDDE6FF));
    EXPECT_TRUE(near(at(shot, *inset, 0.02, 0.5), 0xDDE6FF));
    // The line-bordered field: dark at its edge, its own inside light.
    EXPECT_LT(at(shot, *field, 0, 0.5).r, 0x80);
    // The pass marks are green: the label's icon, the cell's success icon and the tile's result.
    EXPECT_GT(count(shot, *iconLabel, greenish), 100);
    EXPECT_GT(count(shot, *passed, greenish), 100);
    EXPECT_GT(count(shot, *tile->resultImageView(), greenish), 100);
    EXPECT_EQ(count(shot, *info, greenish), 0);
    // The loading cell's indicator turns where the other cell shows its value.
    EXPECT_GT(count(shot, *loading, greenish), 10);

    auto box = CustomAlertWindow::aletWindowWithPositionOption(1, "正在上传检测照片…");
    box->show();
    shot = saveScreen("custom_alert_window");
    EXPECT_TRUE(drawn(shot, "正在上传检测照片…", 20));
}

TEST_F(GalleryTest, WebPage)
{
    auto first = std::make_shared<ViewController>();
    auto nav = showInNavigation(first);
    auto page = std::make_shared<InquiryWebViewController>();
    page->setTitleString("保修查询");
    page->setUrlString("https://example.com/warranty");
    nav->pushViewController(page, false);
    auto shot = saveScreen("web_page");
    EXPECT_TRUE(drawn(shot, "保修查询"));
}

} // namespace
