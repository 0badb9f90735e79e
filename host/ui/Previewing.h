#pragma once
// Force-press previews ("peek and pop") of a screen: the screen registers a delegate and the view the
// press starts on. A touch in that view whose force rises past kPreviewPeekForce asks the delegate for the
// preview page (the peek, shown over the screen); pressing on past kPreviewCommitForce hands the page to
// the delegate's commit (the pop) and the peek goes. Only screens whose trait collection has force touch
// see the force at all (Screen metrics' forceTouchAvailable). Registering the screen again replaces its
// registration; unregistering or releasing the returned context ends it. Main thread only.
#include "host/graphics/Geometry.h"
#include "host/ui/View.h"

#include <memory>

namespace host::ui {

class ViewController;

// The force thresholds, in the platform's units (an average touch is 1.0; the maximum 20/3).
inline constexpr double kPreviewPeekForce = 3.0;
inline constexpr double kPreviewCommitForce = 5.5;

// What the delegate is handed: the view the press started on, and the rectangle of it that stays sharp
// while the preview rises; the delegate may set that rectangle.
struct ViewControllerPreviewing {
    std::weak_ptr<View> sourceView;
    Rect sourceRect;
};

class ViewControllerPreviewingDelegate {
public:
    virtual ~ViewControllerPreviewingDelegate() = default;
    // The preview page for a press at location (in the source view); none: no preview.
    virtual std::shared_ptr<ViewController> previewingContextViewControllerForLocation(ViewControllerPreviewing& context,
                                                                                       Point location) = 0;
    virtual void previewingContextCommitViewController(ViewControllerPreviewing& context,
                                                       const std::shared_ptr<ViewController>& viewControllerToCommit) = 0;
};

class PreviewingRegistration;

// Registers (or replaces) the screen's previewing; the context lives as long as the registration.
std::shared_ptr<ViewControllerPreviewing> registerForPreviewing(ViewController& controller,
                                                                std::weak_ptr<ViewControllerPreviewingDelegate> delegate,
                                                                const std::shared_ptr<View>& sourceView);
void unregisterForPreviewing(ViewController& controller);
// Whether the screen has a previewing registration, and the page shown as a peek now (none).
bool isRegisteredForPreviewing(const ViewController& controller);
std::shared_ptr<ViewController> currentPeek(const ViewController& controller);

} // namespace host::ui
