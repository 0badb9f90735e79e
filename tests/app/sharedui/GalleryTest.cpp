// Renders every shared view to a PNG, for a person to look at: set SHAREDUI_RENDER_DIR to keep them
// (e.g. SHAREDUI_RENDER_DIR=/tmp/sharedui). Without it the pictures go to the test's container.
#include "SharedUITestSupport.h"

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

using namespace host::ui;
namespace uit = host::ui::testing;

namespace {

using sharedui_test::SharedUITest;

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
    std::vector<std::filesystem::path> written;

    void SetUp() override
    {
        SharedUITest::SetUp();
        const char* kept = std::getenv("SHAREDUI_RENDER_DIR");
        dir = kept && *kept ? std::filesystem::path(kept) : env.container().tmp() / "sharedui";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        for (const auto& path : written)
            EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
    }
    void saveScreen(const std::string& name)
    {
        if (window)
            window->layoutIfNeeded();
        auto path = dir / (name + ".png");
        ASSERT_TRUE(uit::saveScreenshot(path));
        written.push_back(path);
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
    canvasScreen("设备信息");
    saveScreen("base_screen");

    auto blue = std::make_shared<QuestionnaireScreen>();
    auto nav = showInNavigation(std::make_shared<ViewController>());
    nav->pushViewController(blue, false);
    saveScreen("blue_screen");
    ASSERT_TRUE(uit::tap(*blue->rightBtn()));
    advance(0.5);
    saveScreen("blue_screen_menu");
}

TEST_F(GalleryTest, Alerts)
{
    auto screen = canvasScreen("提示");
    auto two = KelvoAlertView_::initWithTitle(std::string("温馨提示"), "提交后将无法修改检测结果，确认提交吗？",
                                              std::string("取消"), std::string("确认"), {});
    two->showKelvoAlertView();
    advance(1);
    saveScreen("kelvo_alert_two_buttons");
    two->dismissAlertView();

    auto column = KelvoAlertView_::initWithTitle(std::string("后壳是否有破损？"), std::nullopt,
                                                 std::vector<std::string>{"有破损", "无破损"}, {});
    column->showKelvoAlertView();
    advance(1);
    saveScreen("kelvo_alert_column");
    column->dismissAlertView();

    auto general = GeneralAlertView::initWithFrame(Screen::main().bounds(), std::string("报告已生成"),
                                                   std::string("请使用扫码枪扫描报告二维码"), imageNamed("item_normal"));
    screen->view()->addSubview(general);
    saveScreen("general_alert");
    general->removeFromSuperview();

    auto notice = ZQAlertView::initWithMsg("该设备已开启激活锁，请先关闭后再检测");
    window->addSubview(notice);
    saveScreen("zq_alert");
    notice->removeFromSuperview();

    AlertViewTool::showAlertView(*screen, "清除日志", "确定要清除所有日志吗？", "取消", "确定", [] {});
    advance(1);
    saveScreen("alert_tool");
}

TEST_F(GalleryTest, EnglishAlert)
{
    ZQLanguageConfig::setUserLanguage("en");
    canvasScreen(ZQLocalized("设备信息"));
    auto alert = KelvoAlertView_::initWithTitle(std::string("Notice"), "Submit the results now?",
                                                std::string(ZQLocalized("取消")), std::string(ZQLocalized("确认")), {});
    alert->showKelvoAlertView();
    advance(1);
    saveScreen("kelvo_alert_english");
}

TEST_F(GalleryTest, ToastsAndOverlays)
{
    auto screen = canvasScreen("震动功能");
    ZQToast::showPassIn(*screen->view());
    advance(0.3);
    saveScreen("toast_pass");
    advance(1);
    ZQToast::showFailIn(*screen->view());
    advance(0.3);
    saveScreen("toast_fail");
    advance(1);
    showFailedToast(100003, std::nullopt);
    advance(0.3);
    saveScreen("hud_failed_toast");
    advance(3);
    showFailedToast(100009, std::nullopt);
    advance(0.3);
    saveScreen("hud_model_mismatch");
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
    add(ZQAssistButton::initWithTitle("重新检测", "5772FF"), {20, 140, 160, 48});
    add(ZQAssistButton::initWithTitle("跳过"), {195, 140, 160, 48});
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
    saveScreen("buttons");
}

TEST_F(GalleryTest, IconFont)
{
    auto screen = canvasScreen("图标");
    View& v = *screen->view();
    const auto& table = ZQIconFont::iconTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double x = 10 + static_cast<double>(i % 4) * 90, y = 80 + static_cast<double>(i / 4) * 80;
        auto icon = Label::create({x + 25, y, 40, 40});
        icon->setTextAlignment(TextAlignment::Center);
        IconFontCategory::setIcon(*icon, *IconFontCategory::iconfont(std::string(table[i].first))()->size()(24)->color()("#6d7793"));
        v.addSubview(icon);
        auto name = Label::create({x, y + 40, 90, 20});
        name->setFont(Font::system(11));
        name->setTextAlignment(TextAlignment::Center);
        name->setText(std::string(table[i].first));
        v.addSubview(name);
    }
    saveScreen("icon_font");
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
    saveScreen("small_views");

    auto box = CustomAlertWindow::aletWindowWithPositionOption(1, "正在上传检测照片…");
    box->show();
    saveScreen("custom_alert_window");
}

TEST_F(GalleryTest, WebPage)
{
    auto first = std::make_shared<ViewController>();
    auto nav = showInNavigation(first);
    auto page = std::make_shared<InquiryWebViewController>();
    page->setTitleString("保修查询");
    page->setUrlString("https://example.com/warranty");
    nav->pushViewController(page, false);
    saveScreen("web_page");
}

} // namespace
