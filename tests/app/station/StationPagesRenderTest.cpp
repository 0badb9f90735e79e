// The pages a station camera reads, as they are drawn: the display page's flat colours (the
// operator's tip and close button on top) and the blank calibration page. The pictures are kept
// for a look by eye under INSPECTION_SHOTS_DIR (tests/support/Screenshots.h).
#include "app/core/Util.h"
#include "app/station/AdjustCoordinateViewController.h"
#include "app/station/CheckDisplayViewController.h"
#include "host/foundation/AppEnvironment.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Renderer.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace uit = host::ui::testing;
using host::Seconds;

namespace {

class StationPagesRenderTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::shared_ptr<host::ui::Window> window = host::ui::Window::create();
    std::shared_ptr<host::ui::ViewController> home = std::make_shared<host::ui::ViewController>();
    std::shared_ptr<host::ui::NavigationController> nav = std::make_shared<host::ui::NavigationController>(home);

    StationPagesRenderTest()
    {
        Util::createSettingsStoreIfAbsent();
        window->makeKeyAndVisible();
        window->setRootViewController(nav);
    }

    static std::filesystem::path shotDir()
    {
        return testsupport::shotsDirectory("station");
    }

    host::ui::Image shoot(const std::string& name)
    {
        window->layoutIfNeeded();
        auto image = uit::screenshot(1);
        host::ui::Renderer::writePng(image, shotDir() / (name + ".png"));
        return image;
    }
};

TEST_F(StationPagesRenderTest, DisplayPageFillsTheScreenWithEachColour)
{
    auto page = std::make_shared<CheckDisplayViewController>();
    page->setModalPresentationStyle(host::ui::ModalPresentationStyle::FullScreen);
    home->presentViewController(page, true);
    env.advance(Seconds(1));

    struct Shot {
        const char* name;
        host::ui::Image::Rgba fill;
    };
    // Black first, then each tap: white, blue, grey.
    const Shot shots[] = {{"display-black", {0, 0, 0, 255}},
                          {"display-white", {255, 255, 255, 255}},
                          {"display-blue", {0, 0, 255, 255}},
                          {"display-grey", {0x80, 0x80, 0x80, 255}}};
    bool first = true;
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        if (!first) {
            ASSERT_TRUE(uit::tap(*page->view()));
        }
        first = false;
        auto image = shoot(shot.name);
        ASSERT_GT(image.width(), 0);
        // Corners and the lower half are the flat colour; the tip sits at y = 200 pt.
        EXPECT_EQ(image.pixel(5, image.height() - 5), shot.fill);
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() * 3 / 4), shot.fill);
        EXPECT_EQ(image.pixel(5, 150), shot.fill);
    }
}

TEST_F(StationPagesRenderTest, DisplayPageOpenedByTheStationShowsOnlyTheColour)
{
    auto page = std::make_shared<CheckDisplayViewController>();
    page->setTriggerBySocket(true);
    page->setModalPresentationStyle(host::ui::ModalPresentationStyle::FullScreen);
    home->presentViewController(page, true);
    env.advance(Seconds(1));
    page->view()->setBackgroundColor(CheckDisplayViewController::hexColor("#00BFFF"));
    auto image = shoot("display-station");
    // Where the tip and the close button would be, the colour alone.
    const host::ui::Image::Rgba sky{0x00, 0xBF, 0xFF, 255};
    EXPECT_EQ(image.pixel(image.width() / 2, 220), sky);
    EXPECT_EQ(image.pixel(image.width() - 30, 74), sky);
}

TEST_F(StationPagesRenderTest, CalibrationPageIsBlankWhite)
{
    // The application's navigation controller shows no platform bar: the page is the whole screen.
    nav->setNavigationBarHidden(true);
    auto page = std::make_shared<AdjustCoordinateViewController>();
    nav->pushViewController(page, false);
    env.advance(Seconds(1));
    auto image = shoot("calibration");
    for (auto [x, y] : {std::pair{5, 5}, std::pair{image.width() / 2, image.height() / 2},
                        std::pair{image.width() - 5, image.height() - 5}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(image.pixel(x, y), (host::ui::Image::Rgba{255, 255, 255, 255}));
    }
}

} // namespace
