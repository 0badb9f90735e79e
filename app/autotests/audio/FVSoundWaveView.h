#pragma once
// Shows an audio file's waveform as an image, with a second, tinted copy that covers the part played
// (progress). Main thread.
#include "host/ui/ImageView.h"
#include "host/ui/View.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class FVSoundWaveView : public host::ui::View {
public:
    explicit FVSoundWaveView(const host::ui::Rect& frame);

    void layoutSubviews() override;

    const std::optional<std::filesystem::path>& soundURL() const { return m_soundURL; }
    // Stores the file, resets the peak level and renders.
    void setSoundURL(std::optional<std::filesystem::path> url);
    float progress() const { return m_progress; }
    void setProgress(float progress);
    const host::ui::Color& waveColor() const { return m_waveColor; }
    void setWaveColor(const host::ui::Color& c) { m_waveColor = c; }
    const host::ui::Color& progressColor() const { return m_progressColor; }
    void setProgressColor(const host::ui::Color& c) { m_progressColor = c; }
    bool drawSpaces() const { return m_drawSpaces; }
    void setDrawSpaces(bool on) { m_drawSpaces = on; }
    // Peak level: the greatest signed group average of the last render.
    double pl() const { return m_pl; }

    void render();
    // Nothing when the file cannot be read to its end, or the view has no width for a column.
    host::ui::ImagePtr renderWaveImageFromAudioAsset(const std::filesystem::path& asset);
    host::ui::ImagePtr drawImageFromSamples(const std::vector<std::int16_t>& samples, std::int16_t maxValue,
                                            std::size_t sampleCount);

    const std::shared_ptr<host::ui::ImageView>& waveImageView() const { return m_waveImageView; }
    const std::shared_ptr<host::ui::ImageView>& progressImageView() const { return m_progressImageView; }

private:
    std::optional<std::filesystem::path> m_soundURL;
    float m_progress = 0;
    host::ui::Color m_waveColor = host::ui::Color::white(1.0, 0.7);
    host::ui::Color m_progressColor = host::ui::Color::white(1.0, 1.0);
    bool m_drawSpaces = true;
    double m_pl = 0;
    std::shared_ptr<host::ui::ImageView> m_waveImageView;
    std::shared_ptr<host::ui::ImageView> m_progressImageView;
};
