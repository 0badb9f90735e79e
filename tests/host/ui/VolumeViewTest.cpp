// The system volume view: its slider is found by the platform's class description, follows the
// phone's volume, and sets it on touch-up-inside after a value set in code.
#include "host/device/Handset.h"
#include "host/foundation/AppEnvironment.h"
#include "host/ui/Slider.h"
#include "host/ui/VolumeView.h"

#include <gtest/gtest.h>

namespace {

using host::device::Handset;
using namespace host::ui;

Slider* systemSlider(VolumeView& view)
{
    for (const auto& sub : view.subviews())
        if (sub->typeName() == "MPVolumeSlider")
            return dynamic_cast<Slider*>(sub.get());
    return nullptr;
}

TEST(VolumeViewTest, TheSliderSetsTheVolumeOnlyWithItsActionsAndARampOfTenthsEnds)
{
    struct Case {
        double start;
        int steps; // tenths up to 1.0; sums of tenths may fall short by a rounding error, and one more step clamps
    } cases[] = {{0.0, 10}, {0.3, 7}, {0.5, 5}, {0.95, 1}, {1.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        host::ScopedAppEnvironment env;
        Handset::current().setOutputVolume(c.start);
        VolumeView view;
        Slider* slider = systemSlider(view);
        ASSERT_NE(slider, nullptr);
        EXPECT_DOUBLE_EQ(slider->value(), c.start);

        int steps = 0;
        while (slider->value() != 1.0 && steps < 20) {
            const double before = Handset::current().outputVolume();
            slider->setValue(slider->value() + 0.1);
            EXPECT_DOUBLE_EQ(Handset::current().outputVolume(), before) << "a value set in code alone changes nothing";
            slider->sendActionsForControlEvents(ControlEvent::TouchUpInside);
            ++steps;
        }
        EXPECT_GE(steps, c.steps);
        EXPECT_LE(steps, c.steps + 1);
        EXPECT_DOUBLE_EQ(Handset::current().outputVolume(), 1.0);

        // The keys move it, and the slider follows.
        Handset::current().setOutputVolume(0.25);
        env.runUntilIdle();
        EXPECT_DOUBLE_EQ(slider->value(), 0.25);
    }
}

} // namespace
