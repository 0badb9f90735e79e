#include "app/autotests/audio/FVSoundWaveView.h"
#include "app/sharedui/SharedUIClasses.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Bundle.h"
#include "host/ui/testing/Testing.h"
#include "tests/support/Screenshots.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>

namespace {

using host::ui::Rect;

class FVSoundWaveViewTest : public ::testing::Test {
protected:
    // A WAV file of frames frames of the given channels, each sample made by f(frame, channel).
    std::filesystem::path wav(const char* name, int frames, int channels, const std::function<short(int, int)>& f)
    {
        const auto path = env.container().tmp() / name;
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<short> data(static_cast<std::size_t>(frames * channels));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                data[static_cast<std::size_t>(i * channels + c)] = f(i, c);
        sf_writef_short(file, data.data(), frames);
        sf_close(file);
        return path;
    }
    std::shared_ptr<FVSoundWaveView> view(double width, double height = 60)
    {
        auto v = std::make_shared<FVSoundWaveView>(Rect{{0, 0}, {width, height}});
        v->layoutIfNeeded();
        return v;
    }
    host::ScopedAppEnvironment env;
};

TEST_F(FVSoundWaveViewTest, ColumnsAndPeakLevelOfAFile)
{
    // 101 × 40 frames: 40 group values; the first 20 groups hold 1000, the rest 3000 (mono).
    const auto path = wav("steps.wav", 101 * 40, 1, [](int i, int) { return short(i < 101 * 20 ? 1000 : 3000); });
    struct Case {
        const char* name;
        double width;
        bool spaces;
        double imageWidth; // points
    } cases[] = {
        {"20 columns of 2 points: step 2", 40, true, 40},
        {"without spaces the lines are adjacent", 40, false, 40},
        {"wider than the values: one value per column", 200, true, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = view(c.width);
        v->setDrawSpaces(c.spaces);
        v->setSoundURL(path);
        ASSERT_TRUE(v->waveImageView()->image());
        EXPECT_DOUBLE_EQ(v->waveImageView()->image()->pointWidth(), c.imageWidth);
        EXPECT_DOUBLE_EQ(v->waveImageView()->frame().origin.x, (c.width - c.imageWidth) * 0.5);
        EXPECT_DOUBLE_EQ(v->pl(), 3000);
    }
    // Setting the file again resets the peak level before the new render.
    auto v = view(40);
    v->setSoundURL(path);
    v->setSoundURL(wav("quiet.wav", 101 * 40, 1, [](int, int) { return short(200); }));
    EXPECT_DOUBLE_EQ(v->pl(), 200);
    v->setProgress(0.5f);
    EXPECT_DOUBLE_EQ(v->progressImageView()->frame().size.width, v->waveImageView()->frame().size.width * 0.5);
}

TEST_F(FVSoundWaveViewTest, ShortSilentStereoAndZeroWidthFiles)
{
    // Shorter than one group: no values, nothing drawn.
    auto v = view(40);
    v->setSoundURL(wav("short.wav", 100, 1, [](int, int) { return short(5000); }));
    EXPECT_FALSE(v->waveImageView()->image());
    // All silent: max 0, every line a half-height of 0.5 (no NaN turned into an integer).
    v->setSoundURL(wav("silent.wav", 101 * 10, 2, [](int, int) { return short(0); }));
    ASSERT_TRUE(v->waveImageView()->image());
    EXPECT_DOUBLE_EQ(v->pl(), 0);
    // Stereo averages both channels unless the right one averages 0.
    v->setSoundURL(wav("stereo.wav", 101 * 10, 2, [](int, int c) { return short(c == 0 ? 1000 : 3000); }));
    EXPECT_DOUBLE_EQ(v->pl(), 2000);
    // A view without width has no column: nothing is rendered.
    auto none = view(0);
    none->setSoundURL(wav("any.wav", 101 * 10, 1, [](int, int) { return short(100); }));
    EXPECT_FALSE(none->waveImageView()->image());
}

TEST_F(FVSoundWaveViewTest, ABundleToneRenderedToPng)
{
    registerSharedUIClasses();
    auto v = view(300, 80);
    v->setBackgroundColor(host::ui::Color(0.1, 0.1, 0.2));
    v->setSoundURL(*host::Bundle::main().pathForResource("audio1000", "mp3"));
    v->setProgress(0.4f);
    ASSERT_TRUE(v->waveImageView()->image());
    const auto out = testsupport::shotsDirectory("FVSoundWaveView") / "audio1000.png";
    EXPECT_TRUE(host::ui::testing::saveImage(*v, out));
}

} // namespace
