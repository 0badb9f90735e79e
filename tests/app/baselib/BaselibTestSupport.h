#pragma once
// A test environment for the base library's screens: a 375 x 667 phone at scale 2, a window, and a
// place for the pictures a person looks at (tests/support/Screenshots.h: INSPECTION_SHOTS_DIR keeps them).
#include "host/foundation/AppEnvironment.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Application.h"
#include "host/ui/Renderer.h"
#include "host/ui/Screen.h"
#include "host/ui/ViewController.h"
#include "host/ui/Window.h"
#include "tests/support/ScreenBench.h"
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace baselib_test {

class ScreenTest : public ::testing::Test {
protected:
    host::ScopedAppEnvironment env;
    std::shared_ptr<host::ui::Window> window;

    void SetUp() override { testsupport::useScreen(375, 667); }

    void show(std::shared_ptr<host::ui::ViewController> root)
    {
        window = testsupport::showInWindow(std::move(root));
        window->layoutIfNeeded();
        env.runUntilIdle();
    }

    void advance(double seconds) { env.advance(host::Seconds(seconds)); }

    std::filesystem::path renderDir()
    {
        return testsupport::shotsDirectory("baselib");
    }

    // The window as it looks now, written to <name>.png.
    host::ui::Image render(const std::string& name)
    {
        window->layoutIfNeeded();
        host::ui::Image image = host::ui::Renderer::renderWindow(*window, 2);
        EXPECT_TRUE(host::ui::writePng(image, renderDir() / (name + ".png")).ok());
        return image;
    }

    // The colour at a point (in points) of a picture at scale 2.
    static host::ui::Image::Rgba at(const host::ui::Image& image, double x, double y)
    {
        return image.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
    }
};

inline host::ui::Image::Rgba rgb(std::uint32_t hex)
{
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex), 255};
}

} // namespace baselib_test
