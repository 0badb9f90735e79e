/*
 * Renders an audio file's waveform as an image of vertical lines, shown in one image view, with a
 * tinted copy in a second view. setSoundURL resets m_pl and renders. Rendering decodes the file,
 * reduces the samples in two stages and draws one line per column. setProgress only widens the
 * tinted view over the wave. The image views are created on first layout, so a render before
 * layout decodes the file but displays nothing.
 */
#include "app/autotests/audio/FVSoundWaveView.h"

#include "app/sharedui/ColorfulImage.h"
#include "host/graphics/BezierPath.h"
#include "host/graphics/GraphicsContext.h"
#include "host/media/AssetReader.h"
#include "host/ui/Screen.h"

#include <cmath>
#include <cstdlib>

using namespace host::ui;

namespace {
// Frames averaged into each first-stage value; for example, 44100 frames give 436 full groups.
constexpr int kFramesPerGroup = 101;
}

FVSoundWaveView::FVSoundWaveView(const Rect& frame) : View(frame) { setBackgroundColor(Color::clear()); }

// The views are made once, after the base layout has set the bounds. Left content mode with
// clipping shows the tinted image's left part as its view narrows.
void FVSoundWaveView::layoutSubviews()
{
    View::layoutSubviews();
    if (m_waveImageView)
        return;
    m_waveImageView = ImageView::create(bounds());
    m_progressImageView = ImageView::create(bounds());
    for (const auto& v : {m_waveImageView, m_progressImageView}) {
        v->setContentMode(ContentMode::Left);
        v->setClipsToBounds(true);
        addSubview(v);
    }
}

void FVSoundWaveView::setSoundURL(std::optional<std::filesystem::path> url)
{
    m_soundURL = std::move(url);
    m_pl = 0;
    render();
}

void FVSoundWaveView::render()
{
    // Decoding happens even before the views exist; the early return below then discards the
    // image.
    ImagePtr image = m_soundURL ? renderWaveImageFromAudioAsset(*m_soundURL) : nullptr;
    if (!m_waveImageView || !m_progressImageView)
        return;
    m_waveImageView->setImage(image);
    m_progressImageView->setImage(
        image ? std::make_shared<const Image>(ColorfulImage::tintedImageWithColor(*image, m_progressColor)) : nullptr);
    // The wave view is centred: bounds 320 wide and an image 200 wide give origin x 60. The
    // progress view starts at the same x with width 0.
    const double width = image ? image->pointWidth() : 0;
    Rect wave = m_waveImageView->frame();
    wave.size.width = width;
    wave.origin.x = (bounds().size.width - width) * 0.5;
    m_waveImageView->setFrame(wave);
    Rect progress = m_progressImageView->frame();
    progress.origin.x = wave.origin.x;
    progress.size.width = 0;
    m_progressImageView->setFrame(progress);
}

void FVSoundWaveView::setProgress(float p)
{
    m_progress = p;
    if (!m_waveImageView || !m_progressImageView)
        return;
    Rect progress = m_progressImageView->frame();
    progress.origin.x = m_waveImageView->frame().origin.x;
    // p scales the wave's width; for example, 0.5 of 200 points is 100.
    progress.size.width = m_waveImageView->frame().size.width * p;
    m_progressImageView->setFrame(progress);
}

ImagePtr FVSoundWaveView::renderWaveImageFromAudioAsset(const std::filesystem::path& asset)
{
    host::media::AssetReader reader(asset);
    const int channels = reader.channels();
    // First reduction: one value per 101 frames, over all buffers.
    std::vector<std::int16_t> values;
    long long left = 0, right = 0;
    int inGroup = 0;
    while (reader.status() == host::media::AssetReader::Status::Reading) {
        const auto buffer = reader.copyNextSampleBuffer();
        // With no channels, buffers are read and dropped until the reader leaves the Reading
        // state.
        if (channels == 0)
            continue;
        // Frames are interleaved; only the first two channels are read, and a trailing partial
        // frame is ignored.
        const std::size_t frames = buffer.size() / static_cast<std::size_t>(channels);
        for (std::size_t f = 0; f < frames; ++f) {
            const std::int16_t* frame = buffer.data() + f * static_cast<std::size_t>(channels);
            left += frame[0];
            if (channels == 2)
                right += frame[1];
            // The sums and counter persist across buffers, so groups can span buffer boundaries;
            // fewer than 101 frames left at the end are dropped.
            if (++inGroup == kFramesPerGroup) {
                const auto leftAverage = static_cast<std::int16_t>(left / kFramesPerGroup);
                const auto rightAverage = static_cast<std::int16_t>(right / kFramesPerGroup);
                std::int16_t value = leftAverage;
                // Stereo averages both channels, but a right average of exactly 0 falls back to
                // the left alone.
                if (channels == 2 && rightAverage != 0)
                    value = static_cast<std::int16_t>((leftAverage + rightAverage) / 2);
                values.push_back(value);
                left = right = 0;
                inGroup = 0;
            }
        }
    }
    // A failed or cancelled read yields no image.
    if (reader.status() != host::media::AssetReader::Status::Completed)
        return nullptr;
    // Second reduction: one value per column.
    const std::size_t n = values.size();
    // One column per point, or per two points when spaces are drawn.
    const auto columns = static_cast<std::size_t>(bounds().size.width / (m_drawSpaces ? 2 : 1));
    if (columns == 0)
        return nullptr; // no columns: nothing to render
    // step = ceil(n / columns), at least 1. For example, n 1001 and columns 300 give step 4 and
    // 251 groups, the last holding one value.
    const auto step = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<float>(n) / static_cast<float>(columns))));
    std::vector<std::int16_t> averages;
    std::int16_t maxValue = 0;
    for (std::size_t start = 0; start < n; start += step) {
        long long sum = 0;
        const std::size_t end = std::min(n, start + step);
        for (std::size_t i = start; i < end; ++i)
            sum += values[i];
        // The last group averages the values that remain.
        const auto average = static_cast<std::int16_t>(sum / static_cast<long long>(end - start));
        // The largest absolute average scales the drawing. With no values the loop never runs, the
        // sample list stays empty and the drawing step returns null.
        maxValue = static_cast<std::int16_t>(std::max<int>(maxValue, std::abs(static_cast<int>(average))));
        // m_pl keeps the largest signed average, skipping the first group and groups near the end.
        // For example, n 1001 and step 4 require start < 996, so starts 4 through 992 count.
        if (start > 0 && static_cast<long long>(start) < static_cast<long long>(n) - static_cast<long long>(step) - 1)
            m_pl = std::max(m_pl, static_cast<double>(average));
        averages.push_back(average);
    }
    return drawImageFromSamples(averages, maxValue, averages.size());
}

ImagePtr FVSoundWaveView::drawImageFromSamples(const std::vector<std::int16_t>& samples, std::int16_t maxValue,
                                               std::size_t sampleCount)
{
    const double xStep = m_drawSpaces ? 2 : 1;
    const Size size{static_cast<double>(sampleCount) * xStep, bounds().size.height};
    // An empty sample list or zero-height bounds produce no image.
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    ImageContext image(size, Screen::main().scale(), false);
    auto& g = image.context();
    g.setFillColor(backgroundColor().value_or(Color::clear()));
    g.fillRect(Rect{{0, 0}, size});
    g.setLineWidth(1);
    g.setStrokeColor(m_waveColor);
    const float height = static_cast<float>(size.height);
    const float centre = height / 2;
    for (std::size_t i = 0; i < sampleCount && i < samples.size(); ++i) {
        // With max 0 every line is a one-point mark: the division gives no number to truncate.
        float half = 0.5f;
        if (maxValue != 0) {
            // Scales samples so maxValue reaches the full height: height 100, max 2000 and sample
            // 500 give h 25, a line from centre −12.5 to +12.5. Negative samples draw the same
            // line reversed; lines shorter than one point become one-point marks.
            const float h = (height / static_cast<float>(maxValue)) * static_cast<float>(samples[i]);
            if (std::trunc(h) != 0)
                half = h / 2;
        }
        BezierPath line;
        const double x = static_cast<double>(i) * xStep;
        line.moveTo({x, centre - half});
        line.addLineTo({x, centre + half});
        g.strokePathWithContextSettings(line);
    }
    return std::make_shared<const Image>(image.image());
}
