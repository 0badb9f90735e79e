// The language list, the model picker with its feedback page and the shunt screen: what each shows,
// what a choice stores, and the restart after a language change.
#include "ShellTestSupport.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/identity/ZQDIAccessCell.h"
#include "app/shell/ZQHomeController.h"
#include "app/shell/ZQLanguageController.h"
#include "app/shell/ZQSettingsViewController.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/FileManager.h"
#include "host/ui/PopupMenu.h"
#include "app/shell/ZQModelFeedbackController.h"
#include "app/shell/ZQProductPropertyCell.h"
#include "app/shell/ZQSelectModelController.h"
#include "app/shell/ZQShuntReportViewController.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQButton.h"
#include "host/device/Handset.h"
#include "host/foundation/ProcessExit.h"
#include "host/foundation/UserDefaults.h"
#include "app/sharedui/ZQAssistButton.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"

#include <algorithm>

namespace {

using nlohmann::json;
using shell_test::ShellTest;
namespace t = host::ui::testing;
namespace ui = host::ui;

class PickersTest : public ShellTest {
protected:
    // Every test starts from a launched app that has settled on its home screen, and the screen
    // under test is pushed on top of it.
    void SetUp() override
    {
        ShellTest::SetUp();
        launch();
        ASSERT_TRUE(settle());
    }
    template <class T>
    std::shared_ptr<T> push(std::shared_ptr<T> screen)
    {
        nav->pushViewController(screen, false);
        t::settle(1);
        return screen;
    }
    // Counts exact entries such as "POST <path>" in the request log, so one method and path can be
    // counted separately.
    std::size_t countOf(const std::string& path)
    {
        auto all = paths();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), path));
    }
};

// ---- language ----

// The rows' names with the tick where it is shown.
std::vector<std::string> tickedRows(ZQLanguageController& screen)
{
    // Each row is scrolled to the middle and laid out before its cell is asked for; a row without
    // a cell is skipped. A row counts as ticked when its accessory image is not hidden.
    std::vector<std::string> out;
    auto& table = *screen.tb();
    for (int r = 0; r < table.numberOfRows(0); ++r) {
        table.scrollToRow({0, r}, ui::TableViewScrollPosition::Middle, false);
        table.layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<ZQDIAccessCell>(table.cellForRow({0, r}));
        if (cell && !cell->accessImg()->isHidden())
            out.push_back(cell->tLabel()->text());
    }
    return out;
}

TEST_F(PickersTest, LanguageRows)
{
    auto screen = push(std::make_shared<ZQLanguageController>());
    std::vector<std::string> keys, names;
    for (const auto& row : screen->datas()) {
        keys.push_back(row.key);
        names.push_back(row.value);
    }
    // The order is fixed, and the later tests depend on it: row 0 is the default zh-Hans and row 3
    // is English.
    EXPECT_EQ(keys, (std::vector<std::string>{"zh-Hans", "zh-Hant-HK", "zh-Hant-TW", "en", "id", "ja", "ru"}));
    EXPECT_EQ(names.size(), 7u);
    // With no choice made, the default language's row is the only one ticked.
    EXPECT_EQ(tickedRows(*screen), (std::vector<std::string>{"简体中文"}));
    auto& table = *screen->tb();
    EXPECT_DOUBLE_EQ(table.rectForRow({0, 0}).height(), 55);
    for (int r : {0, 1}) {
        SCOPED_TRACE(r);
        auto cell = std::dynamic_pointer_cast<ZQDIAccessCell>(table.cellForRow({0, r}));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->sepLine()->isHidden());
        EXPECT_EQ(cell->accessImageName(), "duihao");
        EXPECT_EQ(cell->contentView().backgroundColor(), r == 1 ? ColorCategory::zq_colorWithHexString("FAFAFA")
                                                                : ui::Color::white());
    }
    shoot("language_zh-Hans");
}

TEST_F(PickersTest, LanguageCurrentRowChangesNothing)
{
    // IMEI serves as a marker. A real language change clears it, so finding it unchanged shows
    // that tapping the current row did nothing.
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    const auto before = paths().size();
    auto screen = push(std::make_shared<ZQLanguageController>());
    ASSERT_TRUE(t::tapRow(*screen->tb(), {0, 0}));
    t::settle(1);
    EXPECT_EQ(stack().back(), "ZQLanguageController");
    EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or(""), "356789104512345");
    // No request was made either, so the launch chain did not run again.
    EXPECT_EQ(paths().size(), before);
}

TEST_F(PickersTest, LanguageSwitchRestartsInTheNewLanguage)
{
    Util::enSaveForKeyWithStringValue("IMEI", "356789104512345");
    Util::enSaveForKeyWithStringValue("ModelOfA", "A2223");
    Util::saveForKeyWithBoolValue("ZQIsPrecheckKey", true);
    Util::saveForKeyWithArray("QUESTION_ARRAY", json::array({1}));
    // A version-info request by either method marks one run of the launch chain, and the switch
    // must add exactly one run.
    const auto chains = countOf("POST " + shell_test::kVersionInfo) + countOf("GET " + shell_test::kVersionInfo);
    auto screen = push(std::make_shared<ZQLanguageController>());
    ASSERT_TRUE(t::tapRow(*screen->tb(), {0, 3}));
    // These are checked straight after the tap, before any settling: the stored language, the
    // cleared keys and the swap to the start screen are already in place by then.
    EXPECT_EQ(ZQLanguageConfig::userLanguage(), "en");
    EXPECT_EQ(Util::deStringValueForKey("IMEI").value_or("-"), "");
    EXPECT_EQ(Util::deStringValueForKey("ModelOfA").value_or("-"), "");
    EXPECT_FALSE(Util::hasKeyInUserDefaults("ZQIsPrecheckKey"));
    EXPECT_FALSE(Util::hasKeyInUserDefaults("QUESTION_ARRAY"));
    EXPECT_EQ(stack(), (std::vector<std::string>{"SplashViewController"}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
    EXPECT_EQ(countOf("POST " + shell_test::kVersionInfo) + countOf("GET " + shell_test::kVersionInfo), chains + 1);
    // Opened again: the tick is on English, and the list reads the English table.
    auto again = push(std::make_shared<ZQLanguageController>());
    EXPECT_EQ(tickedRows(*again), (std::vector<std::string>{"English"}));
    // The title now comes from the English table.
    EXPECT_EQ(t::textOf(*again->navTitleLabel()), "Language");
    shoot("language_en");
}

TEST_F(PickersTest, LanguageNotChosenYetFollowsThePhone)
{
    struct Case {
        std::vector<std::string> preferred;
        std::vector<std::string> ticked;
    };
    // ja-JP ticks Japanese even though en-US follows it, zh-Hant-TW ticks the Taiwan row, and
    // ar-SA has no row, so nothing is ticked.
    for (const auto& c : std::vector<Case>{{{"ja-JP", "en-US"}, {"日本語"}},
                                           {{"zh-Hant-TW"}, {"繁體中文（台湾）"}},
                                           {{"ar-SA"}, {}}}) {
        SCOPED_TRACE(c.preferred.front());
        // The phone's own list, as its profile gives it; nothing chosen in the application yet.
        auto profile = host::device::HandsetProfile::load(host::device::defaultProfilePath());
        ASSERT_TRUE(profile.ok());
        auto changed = profile.value();
        changed.identity.preferredLanguages = c.preferred;
        // Installing the changed profile replaces the current handset, and removing both stored
        // language keys leaves no choice made in the application.
        host::device::Handset::install(changed);
        host::UserDefaults::standard().removeObjectForKey(kUserLanguageKey);
        host::UserDefaults::standard().removeObjectForKey(kAppleLanguagesKey);
        auto screen = push(std::make_shared<ZQLanguageController>());
        EXPECT_EQ(tickedRows(*screen), c.ticked);
        // The screen is popped, so each case pushes a fresh one that reads the new handset.
        nav->popViewController(false);
        t::settle(0.5);
    }
}

// Every language of the list: the start screen's overlay and the home screen read that language's
// table (the tables are the fixtures here), never the Chinese keys; settings and the menu as well.
TEST_F(PickersTest, EachLanguageReachesTheStartAndHomeScreens)
{
    // zh-Hans comes last, so each earlier case switches away from the previous language and the
    // loop ends back on the default.
    for (const std::string language : {"zh-Hant-HK", "zh-Hant-TW", "en", "id", "ja", "ru", "zh-Hans"}) {
        SCOPED_TRACE(language);
        json table = json::object();
        // zh-Hans has no table, so expected returns the Chinese key unchanged; for the others it
        // returns the table's text, or the key when the table lacks it.
        if (language != "zh-Hans") {
            auto text = host::FileManager::readString(host::Bundle::main().resourcesDir() / (language + ".lproj") /
                                                      "Localizable.json");
            ASSERT_TRUE(text);
            table = json::parse(*text);
        }
        auto expected = [&](const std::string& key) { return table.value(key, key); };
        auto screen = push(std::make_shared<ZQLanguageController>());
        int row = 0;
        for (std::size_t i = 0; i < screen->datas().size(); ++i)
            if (screen->datas()[i].key == language)
                row = static_cast<int>(i);
        // Tapping the current row changes nothing and would not restart, so that case only pops
        // the screen.
        if (ZQLanguageConfig::userLanguage() == language) {
            nav->popViewController(false);
            continue;
        }
        ASSERT_TRUE(t::tapRow(*screen->tb(), {0, row}));
        // The start screen runs the chain under its overlay, in the new language.
        env.runUntil([] { return t::hudState().visible; }, host::Seconds(5));
        EXPECT_EQ(t::hudState().status, expected("正在加载..."));
        if (language != "zh-Hans") {
            // Makes sure the fixture really translates the text; an identical string would let the
            // check above pass on untranslated text.
            EXPECT_NE(expected("正在加载..."), "正在加载...");
        }
        ASSERT_TRUE(settle());
        ASSERT_EQ(stack(), (std::vector<std::string>{"ZQHomeController"}));
        auto texts = t::visibleTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected("质量检测")), texts.end());
        if (language != "zh-Hans") {
            // No untranslated tile title is left on screen.
            EXPECT_EQ(std::find(texts.begin(), texts.end(), "质量检测"), texts.end());
        }
        if (language == "en") {
            shoot("home_en");
            auto* home = dynamic_cast<ZQHomeController*>(t::topViewController());
            ASSERT_NE(home, nullptr);
            ASSERT_TRUE(t::tap(*home->rightBtn()));
            t::settle(0.5);
            auto menu = t::visibleMenu();
            ASSERT_TRUE(menu);
            // The menu's first item is device info and its second is settings, both taken from the
            // English table.
            EXPECT_EQ(menu->titles()[0], "Device Info");
            EXPECT_EQ(menu->titles()[1], "Settings");
            ASSERT_TRUE(t::tapMenuItem("Settings"));
            t::settle(1);
            auto* settings = dynamic_cast<ZQSettingsViewController*>(t::topViewController());
            ASSERT_NE(settings, nullptr);
            EXPECT_EQ(t::textOf(*settings->navTitleLabel()), "Settings");
            EXPECT_EQ(settings->headerContents()[0], "Software");
            EXPECT_EQ(settings->cellContents()[0][0].title, "Version");
            EXPECT_EQ(settings->cellContents()[1][0].title, "Report a Problem");
            shoot("settings_en");
            nav->popViewController(false);
            t::settle(0.5);
        }
    }
}

// ---- model picker ----

class ModelPickerTest : public PickersTest {
protected:
    std::shared_ptr<ZQSelectModelController> openPicker(std::vector<json> list, std::string message = "型号匹配失败")
    {
        auto picker = std::make_shared<ZQSelectModelController>();
        picker->setChooseProductList(std::move(list));
        picker->setErrorMessage(std::move(message));
        // Every confirmed id is appended to chosen, so repeated confirmations can be compared in
        // order.
        picker->setSelectProductId([this](std::int64_t id) { chosen.push_back(id); });
        return push(picker);
    }
    // The rows shown on the chosen colour, by name.
    std::vector<std::string> highlighted(ZQSelectModelController& picker)
    {
        std::vector<std::string> out;
        auto& table = *picker.tableView();
        for (int r = 0; r < table.numberOfRows(0); ++r) {
            table.scrollToRow({0, r}, ui::TableViewScrollPosition::Middle, false);
            table.layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<ZQProductPropertyCell>(table.cellForRow({0, r}));
            // A highlighted row is found by its container's 5772FF background, and such a row must
            // also have white text.
            if (cell && cell->container()->backgroundColor() == ColorCategory::zq_colorWithHexString("5772FF")) {
                EXPECT_EQ(cell->tLabel()->textColor(), ui::Color::white());
                out.push_back(cell->tLabel()->text());
            }
        }
        return out;
    }
    void tapRow(ZQSelectModelController& picker, int row)
    {
        auto& table = *picker.tableView();
        table.scrollToRow({0, row}, ui::TableViewScrollPosition::Middle, false);
        table.layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<ZQProductPropertyCell>(table.cellForRow({0, row}));
        ASSERT_TRUE(cell);
        // The tap goes to the cell's container, the view whose colour marks the highlight.
        ASSERT_TRUE(t::tap(*cell->container()));
        t::settle(0.3);
    }
    std::vector<std::int64_t> chosen;
};

const std::vector<json> kProducts = {
    {{"productName", "iPhone 11 64G"}, {"productId", 1101}},
    {{"productName", "iPhone 11 128G"}, {"productId", 1102}},
    {{"productName", "iPhone 11 256G 国行 全网通 双卡双待 暗夜绿色 官方翻新 已激活 有保修"}, {"productId", "1103"}},
};

TEST_F(ModelPickerTest, TapsMoveOneHighlight)
{
    auto picker = openPicker(kProducts);
    // Confirm stays disabled and dimmed to 0.2 until a row is chosen.
    EXPECT_FALSE(picker->submitBtn()->isEnabled());
    EXPECT_DOUBLE_EQ(picker->submitBtn()->alpha(), 0.2);
    EXPECT_EQ(highlighted(*picker), std::vector<std::string>{});
    shoot("model_picker_empty_choice");
    struct Step {
        int row;
        std::vector<std::string> shown;
    };
    // Tapping the highlighted row again keeps it highlighted, and tapping another row moves the
    // single highlight there.
    for (const auto& step : std::vector<Step>{{1, {"iPhone 11 128G"}},
                                              {1, {"iPhone 11 128G"}},
                                              {0, {"iPhone 11 64G"}},
                                              {2, {kProducts[2]["productName"].get<std::string>()}}}) {
        SCOPED_TRACE(step.row);
        tapRow(*picker, step.row);
        EXPECT_TRUE(picker->submitBtn()->isEnabled());
        EXPECT_DOUBLE_EQ(picker->submitBtn()->alpha(), 1.0);
        EXPECT_EQ(highlighted(*picker), step.shown);
    }
    // The long name grows its row to show every line.
    auto& table = *picker->tableView();
    // The long name wraps, so its row is taller than a one-line row.
    EXPECT_GT(table.rectForRow({0, 2}).height(), table.rectForRow({0, 0}).height());
    shoot("model_picker");
}

TEST_F(ModelPickerTest, ConfirmStoresAndCallsBackEachTime)
{
    auto picker = openPicker(kProducts);
    tapRow(*picker, 2);
    ASSERT_TRUE(t::tap(*picker->submitBtn()));
    EXPECT_EQ(Util::deIntValueForKey("product_id"), 1103);
    EXPECT_EQ(Util::deIntValueForKey("selectFlag"), 2);
    EXPECT_EQ(DataManager::sharedInstance().getProductName().value_or(""), kProducts[2]["productName"]);
    tapRow(*picker, 0);
    ASSERT_TRUE(t::tap(*picker->submitBtn()));
    EXPECT_EQ(Util::deIntValueForKey("product_id"), 1101);
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{1103, 1101}));
    // The callback runs on each confirm, and the stored product follows the latest choice.
    EXPECT_EQ(stack().back(), "ZQSelectModelController") << "the caller decides what comes next";
}

TEST_F(ModelPickerTest, EmptyListAndMissingFields)
{
    auto empty = openPicker({});
    EXPECT_EQ(empty->tableView()->numberOfRows(0), 0);
    EXPECT_FALSE(empty->submitBtn()->isEnabled());
    nav->popViewController(false);
    t::settle(0.5);
    // Missing fields read as id 0 with an empty name; the empty list above shows no rows and a
    // disabled confirm.
    auto sparse = openPicker({json::object(), {{"productName", "iPad"}}});
    ASSERT_EQ(sparse->dataArray().size(), 2u);
    EXPECT_EQ(sparse->dataArray()[0]->id(), 0);
    EXPECT_EQ(sparse->dataArray()[0]->value().value_or("-"), "");
    EXPECT_EQ(sparse->dataArray()[1]->id(), 0);
}

TEST_F(ModelPickerTest, FeedbackPage)
{
    auto picker = openPicker(kProducts, "未匹配到质检型号，请先配置");
    ASSERT_TRUE(t::tap(*picker->feedbackBtn()));
    t::settle(1);
    auto* page = dynamic_cast<ZQModelFeedbackController*>(t::topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->messageLabel()->text(), "未匹配到质检型号，请先配置");
    EXPECT_EQ(page->titleLabel()->text(), "抱歉，获取型号失败");
    EXPECT_EQ(page->hintLabel()->text(), "请截图保存并联系客服解决吧～");
    shoot("model_feedback");
    // Its back button pops the page (the base behaviour).
    ASSERT_TRUE(t::tap(*page->leftBtn()));
    t::settle(1);
    EXPECT_EQ(t::topViewController(), picker.get());
}

TEST_F(ModelPickerTest, BackEndsTheProcessWithStatusOne)
{
    std::vector<int> statuses;
    // The handler records the exit status instead of ending the test process, and it is cleared at
    // the end so it does not outlive this test.
    host::ProcessExit::setHandler([&](int status) { statuses.push_back(status); });
    auto picker = openPicker(kProducts);
    ASSERT_FALSE(picker->leftBtn()->isHidden());
    // The interactive pop gesture is either absent or disabled.
    EXPECT_FALSE(nav->interactivePopGestureRecognizer() && nav->interactivePopGestureRecognizer()->isEnabled())
        << "no swipe back while the picker shows";
    ASSERT_TRUE(t::tap(*picker->leftBtn()));
    EXPECT_EQ(statuses, (std::vector<int>{1}));
    // The picker is still on top, because back only asks the process to exit.
    EXPECT_EQ(stack().back(), "ZQSelectModelController");
    host::ProcessExit::setHandler({});
}

// ---- shunt ----

TEST_F(PickersTest, ShuntColours)
{
    struct Case {
        const char* hex;
        ui::Color colour;
        const char* shot;
    };
    // Six hex digits, with or without #, in either letter case, give that colour; a colour name or
    // an empty string gives a clear background.
    for (const auto& c : std::vector<Case>{{"#FF0000", ui::Color::red(), "shunt"},
                                           {"FF0000", ui::Color::red(), ""},
                                           {"00ff00", ui::Color::fromRgb(0x00FF00), ""},
                                           {"red", ui::Color::clear(), ""},
                                           {"", ui::Color::clear(), ""}}) {
        SCOPED_TRACE(c.hex);
        auto screen = std::make_shared<ZQShuntReportViewController>();
        screen->setColorHexStr(c.hex);
        screen->setOrderNo("SO20261214001");
        screen->setModelName("iPhone 11");
        push(screen);
        EXPECT_EQ(screen->shuntView()->backgroundColor(), c.colour);
        const double W = ui::Screen::main().width();
        // The disc is half the screen width with a corner radius of a quarter width; for a
        // 375-point screen that is 187.5 wide with a radius of 93.75.
        EXPECT_DOUBLE_EQ(screen->shuntView()->layer()->cornerRadius(), W * 0.25);
        EXPECT_DOUBLE_EQ(screen->shuntView()->frame().width(), W * 0.5);
        EXPECT_EQ(screen->orderlabel()->text(), "SO20261214001");
        EXPECT_EQ(screen->modelLabel()->text(), "iPhone 11");
        // Read once: a later change does not reach the views.
        screen->setOrderNo("changed");
        EXPECT_EQ(screen->orderlabel()->text(), "SO20261214001");
        if (*c.shot)
            shoot(c.shot);
        nav->popViewController(false);
        t::settle(0.5);
    }
    // A screen with nothing set shows empty order and model labels.
    auto bare = push(std::make_shared<ZQShuntReportViewController>());
    EXPECT_EQ(bare->orderlabel()->text(), "");
    EXPECT_EQ(bare->modelLabel()->text(), "");
}

} // namespace
