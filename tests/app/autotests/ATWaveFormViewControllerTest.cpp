/*
 * Shows the waveform view controller in a 320×256 view and inspects the GL commands its context
 * recorded for one frame. `show` registers the shared UI classes and calls `viewWillAppear`.
 * `frame` renders the view by saving a screenshot, then reads the command list. The sample history
 * shared through the FFT analysis decides how many waveform lines are drawn.
 */
#include "app/autotests/audio/ATFftAnalysis.h"
#include "app/autotests/audio/ATWaveFormViewController.h"
#include "app/sharedui/SharedUIClasses.h"
#include "host/foundation/AppEnvironment.h"
#include "host/ui/Window.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace host::ui;

class ATWaveFormViewControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<ATWaveFormViewController> show()
    {
        // The shared UI classes are registered before the controller builds its view.
        registerSharedUIClasses();
        auto controller = std::make_shared<ATWaveFormViewController>();
        controller->view()->setFrame(Rect{{0, 0}, {320, 256}});
        controller->viewWillAppear(false);
        return controller;
    }
    // What one frame drew.
    std::vector<EAGLContext::Command> frame(ATWaveFormViewController& c)
    {
        // Saving the image is what renders the frame; the commands are read afterwards.
        auto image = host::ui::testing::saveImage(*c.view(), testsupport::shotsDirectory("ATWaveForm") / "frame.png");
        EXPECT_TRUE(image);
        return c.glkView()->context()->commands;
    }
    host::ScopedAppEnvironment env;
};

TEST_F(ATWaveFormViewControllerTest, BackgroundAloneBeforeAnyHistory)
{
    auto c = show();
    auto commands = frame(*c);
    // With empty history only the background quad is drawn.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, EAGLContext::Command::Kind::Quad);
    EXPECT_TRUE(commands[0].texture) << "IMG_BgGraphique is the background's texture";
    // The quad covers the whole view: x from 0…1 mapped to −1…1.
    EXPECT_FLOAT_EQ(static_cast<float>(commands[0].points[0].x), -1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(commands[0].points[2].x), 1.0f);
}

TEST_F(ATWaveFormViewControllerTest, ThreePagesAtFallingAlphaAndUnscaledSamples)
{
    auto& analysis = ATFftAnalysis::shared();
    // 2.5 pages of a 0.5-amplitude 440 Hz tone: three pages exist.
    std::vector<float> tone(25600);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 44100));
    analysis.micInputSampleHandler(tone.data(), nullptr, static_cast<std::uint32_t>(tone.size()));
    auto c = show();
    auto commands = frame(*c);
    // One background quad plus one line per page.
    ASSERT_EQ(commands.size(), 4u);
    // Alpha falls by 1/3 per page, from 2/3 for the newest page down to 0.
    const double alphas[] = {2.0 / 3, 1.0 / 3, 0};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const auto& line = commands[static_cast<std::size_t>(p + 1)];
        EXPECT_EQ(line.kind, EAGLContext::Command::Kind::Line);
        // One vertex per sample of a page.
        EXPECT_EQ(line.points.size(), 10240u);
        EXPECT_NEAR(line.color.a, alphas[p], 1e-6);
        EXPECT_NEAR(line.color.r, 0.988, 1e-6);
        EXPECT_EQ(line.lineWidth, 2.0);
        // Vertex j at x = j/10240 (clip −1…1), y the sample itself.
        EXPECT_FLOAT_EQ(static_cast<float>(line.points[5120].x), 0.0f);
        const auto page = analysis.historyPage(p);
        // y is the raw sample, with no scaling.
        EXPECT_FLOAT_EQ(static_cast<float>(line.points[100].y), page[100]);
    }
    c->viewWillDisappear(false);
    // Hiding the view releases the base effect.
    EXPECT_FALSE(c->baseEffect());
}

} // namespace
