#pragma once
// The manual screens' test bench: a fresh environment on a 375 x 667 phone screen, a window showing
// the home and quality-check screens, the screen under test pushed on top, a delegate that records
// verdicts and cancellations, and the replies that reach the station.
#include "app/autotests/AutoTestClasses.h"
#include "app/core/BaseTestItem.h"
#include "app/core/DataManager.h"
#include "app/core/StationNotifications.h"
#include "app/core/TestItemDelegate.h"
#include "app/core/Util.h"
#include "app/manualtests/ManualTestClasses.h"
#include "app/sharedui/SharedUIClasses.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/ClassRegistry.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Value.h"
#include "host/ui/Application.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/Toast.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "host/graphics/ImageCodec.h"
#include "tests/support/ItemBench.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/ScreenBench.h"
#include "tests/support/StationReplies.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace manualtest {

using testsupport::ZQHomeController;
using testsupport::ZQQualityCheckController;

class RecordingDelegate : public TestItemDelegate {
public:
    void uiViewController(AppBaseViewController&, TestResultCode code) override { codes.push_back(code); }
    void cancelTest(AppBaseViewController&) override
    {
        ++cancels;
        if (onCancel)
            onCancel();
    }
    std::vector<TestResultCode> codes;
    int cancels = 0;
    std::function<void()> onCancel;
};

using testsupport::StationReplies;

inline const std::vector<std::uint8_t> kStationHeader = {0, 0, 0x27, 0x14, 0, 0, 0, 5, 0, 1, 2, 1, 1, 0, 0, 0};

// Where rendered pages go: MANUALTESTS_RENDER_DIR when set, else the test's container.
inline std::filesystem::path renderDir()
{
    if (const char* dir = std::getenv("MANUALTESTS_RENDER_DIR")) {
        std::filesystem::create_directories(dir);
        return dir;
    }
    return host::AppEnvironment::current().container().tmp();
}

// What every test page's picture shows: the screen at its scale, the title and hint drawn, the step
// badge, the content picture drawn on the page, the abnormal button in "FF6B6B" and, when the page has
// one, the normal button in "10CE6F", each with its title drawn on it. The picture is also written to
// renderDir() for a person to look at.
template <class Page>
void expectTestPagePicture(Page& page, const std::string& name)
{
    using namespace testsupport::picture;
    const host::ui::Image shot = host::ui::testing::screenshot();
    EXPECT_TRUE(host::ui::writePng(shot, renderDir() / (name + ".png")).ok());
    const auto& screen = host::ui::Screen::main();
    EXPECT_EQ(shot.width(), static_cast<int>(screen.width() * screen.scale()));
    EXPECT_EQ(shot.height(), static_cast<int>(screen.height() * screen.scale()));
    EXPECT_GT(inkIn(shot, *page.navTitleLabel()), 100) << "title";
    EXPECT_GT(inkIn(shot, *page.hintLabel()), 100) << "hint";
    if (!page.stepLabel()->text().empty()) {
        EXPECT_GT(count(shot, *page.stepLabel(), [](Rgba c) { return distance(c, hex(0xA0A5C1)) < 60; }), 20) << "step badge";
    }
    const Rgba paper = backgroundOf(shot, *page.containerView());
    EXPECT_GT(count(shot, *page.contentImageView(), [&](Rgba c) { return distance(c, paper) > 60; }), 2000) << "content picture";
    EXPECT_TRUE(near(backgroundOf(shot, *page.button()), 0xFF6B6B));
    EXPECT_GT(inkIn(shot, *page.button()), 100);
    if (page.normalButton()) {
        EXPECT_TRUE(near(backgroundOf(shot, *page.normalButton()), 0x10CE6F));
        EXPECT_GT(inkIn(shot, *page.normalButton()), 100);
    }
}

class ManualTestBench : public testsupport::ItemBench {
protected:
    ManualTestBench() : ItemBench([] { testsupport::useScreen(375, 667); })
    {
        registerAutoTestClasses();
        registerManualTestClasses();
        host::ui::Toast::hideAll();
    }

    // Made by class name and pushed, as the quality-check screen does.
    template <class T>
    std::shared_ptr<T> open(const std::string& className, const std::string& key, std::int64_t id,
                            bool station = false, bool automatic = false, std::string index = "3/12")
    {
        auto screen = createForItem<T>(className, key, id);
        if (!screen)
            return nullptr;
        screen->setDelegate(delegate);
        screen->setIsAuto(automatic);
        screen->setIndexStr(std::move(index));
        if (station)
            screen->setRobotData({{std::string(kRobotHeaderKey), nlohmann::json::binary(kStationHeader)},
                                  {std::string(kRobotPayloadKey), nlohmann::json::object()},
                                  {std::string(kRobotCheckKey), true}});
        nav->pushViewController(screen, false);
        window->layoutIfNeeded();
        return screen;
    }

    void operation(int id)
    {
        host::NotificationCenter::defaultCenter().post(
            kHandlePCOperationNotification, nullptr,
            nlohmann::json{{std::string(kRobotHeaderKey), nlohmann::json::binary({7, 7})},
                           {std::string(kOperationIdKey), id},
                           {std::string(kOperationDataKey), nlohmann::json::object()}});
    }
    void stationVerdict(std::int64_t itemId, int result)
    {
        host::NotificationCenter::defaultCenter().post(
            kPCSendTestResultNotification, nullptr,
            nlohmann::json{{std::string(kStationTestItemIdKey), itemId}, {std::string(kStationTestResultKey), result}});
    }

    static std::size_t toastCount() { return host::ui::Toast::activeToasts().size() + host::ui::Toast::queuedCount(); }

    host::ui::ViewController* top() const { return nav->topViewController(); }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

} // namespace manualtest
