/*
 * viewDidLoad wires a two-finger tap to backButtonEvent and then calls readyBlock. After that,
 * touchesBegan forwards one position from each set of new touches to coordinateBlock.
 */
#include "app/station/AdjustCoordinateViewController.h"

#include "host/graphics/Color.h"
#include "host/ui/NavigationController.h"
#include "host/ui/TapGestureRecognizer.h"
#include "host/ui/Touch.h"

AdjustCoordinateViewController::AdjustCoordinateViewController() { setClassName("AdjustCoordinateViewController"); }

void AdjustCoordinateViewController::viewDidLoad()
{
    view()->setBackgroundColor(host::ui::Color::white());
    // The gesture holds only a weak reference, so the recognizer on the view does not keep the
    // controller alive.
    std::weak_ptr<AdjustCoordinateViewController> weak =
        std::static_pointer_cast<AdjustCoordinateViewController>(sharedController());
    auto twoFingers = std::make_shared<host::ui::TapGestureRecognizer>([weak](host::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->backButtonEvent();
    });
    twoFingers->setNumberOfTouchesRequired(2);
    view()->addGestureRecognizer(twoFingers);
    if (readyBlock)
        readyBlock();
}

void AdjustCoordinateViewController::touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event)
{
    if (touches.empty() || !coordinateBlock)
        return;
    // When several fingers land at once, only the first touch in the set is reported.
    const auto& touch = touches.front();
    auto point = touch->location(view().get());
    coordinateBlock(static_cast<int>(point.x), static_cast<int>(point.y));
}

void AdjustCoordinateViewController::backButtonEvent()
{
    // Outside a navigation stack the two-finger tap does nothing.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
