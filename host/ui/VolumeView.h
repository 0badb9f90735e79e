#pragma once
// The media player's system volume view: a slider that shows and sets the phone's output volume. Its
// slider (class description "MPVolumeSlider", values 0..1) follows every change of the volume;
// moving it, or sending its touch-up-inside actions after setting its value, sets the volume to the
// slider's value.
#include "host/foundation/Signal.h"
#include "host/ui/Slider.h"
#include "host/ui/View.h"

#include <memory>

namespace host::ui {

class VolumeView : public View {
public:
    VolumeView();
    explicit VolumeView(const Rect& frame);

    const std::shared_ptr<Slider>& volumeSlider() const { return m_slider; }
    void layoutSubviews() override;

private:
    void setUp();

    std::shared_ptr<Slider> m_slider;
    Disposable m_volumeChanges;
};

} // namespace host::ui
