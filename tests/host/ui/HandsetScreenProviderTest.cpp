/*
 * Checks that after a handset profile is installed and the screen provider is installed, the main
 * screen reports the profile's idiom, point width, point height and scale. It also checks that a
 * brightness written through the screen is stored on the current handset, clamped to 1.0, and
 * reads back the same through both.
 */
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/ui/HandsetScreenProvider.h"

#include <gtest/gtest.h>

namespace {

TEST(HandsetScreenProviderTest, ScreenFollowsTheHandsetProfile)
{
    host::ScopedAppEnvironment env;
    auto installed = host::device::Handset::installProfile(std::filesystem::path(INSPECTION_PROFILES_DIR) / "ipad.json");
    ASSERT_TRUE(installed.ok()) << installed.error().reason;
    host::ui::HandsetScreenProvider::install();
    auto& screen = host::ui::Screen::main();
    auto expected = host::device::Handset::current().screen();
    EXPECT_EQ(screen.idiom(), host::ui::UserInterfaceIdiom::Pad);
    EXPECT_EQ(screen.width(), expected.points.width);
    EXPECT_EQ(screen.height(), expected.points.height);
    EXPECT_EQ(screen.scale(), expected.scale);

    // Brightness written through the screen lands on the handset, clamped.
    screen.setBrightness(1.4);
    EXPECT_DOUBLE_EQ(host::device::Handset::current().brightness(), 1.0);
    EXPECT_DOUBLE_EQ(screen.brightness(), 1.0);
}

} // namespace
