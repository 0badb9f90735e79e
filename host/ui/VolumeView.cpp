#include "host/ui/VolumeView.h"

#include "host/device/Handset.h"

namespace host::ui {

VolumeView::VolumeView() { setUp(); }

VolumeView::VolumeView(const Rect& frame) : View(frame) { setUp(); }

void VolumeView::setUp()
{
    auto& phone = device::Handset::current();
    m_slider = std::make_shared<Slider>(Rect{0, 0, bounds().size.width, bounds().size.height});
    // Found by the platform's class description, as code that raises the volume looks for it.
    m_slider->setClassName("MPVolumeSlider");
    m_slider->setValue(phone.outputVolume());
    // Dragging changes the volume as it goes; a value set in code takes effect with the touch-up-inside
    // actions sent after it.
    m_slider->addTarget(ControlEvent::ValueChanged | ControlEvent::TouchUpInside, [](Control& sender) {
        device::Handset::current().setOutputVolume(static_cast<Slider&>(sender).value());
    });
    addSubview(m_slider);
    std::weak_ptr<Slider> weakSlider = m_slider;
    m_volumeChanges = phone.outputVolumeChanges().subscribe([weakSlider](const double& volume) {
        if (auto slider = weakSlider.lock())
            slider->setValue(volume);
    });
}

void VolumeView::layoutSubviews()
{
    View::layoutSubviews();
    m_slider->setFrame(bounds());
}

} // namespace host::ui
