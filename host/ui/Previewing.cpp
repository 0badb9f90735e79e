/*
 * Implements previewing with one gesture recognizer per registered screen, attached to the source
 * view. On each touch begin and move the recognizer reads the first touch's force. Crossing the
 * peek threshold asks the delegate for a page and presents it from the owning screen; crossing the
 * commit threshold dismisses the peek and hands the page to the delegate's commit. Lift, cancel
 * and reset each drop any peek. A per-environment map from screen address to a weak recognizer
 * pointer backs register, unregister and the lookups.
 */
#include "host/ui/Previewing.h"

#include "host/foundation/AppEnvironment.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/Touch.h"
#include "host/ui/ViewController.h"

#include <map>

namespace host::ui {

namespace {

// Watches the forces of the touches in the source view; never recognizes, so the view's own touches go on.
class ForcePressRecognizer : public GestureRecognizer {
public:
    ForcePressRecognizer() { setCancelsTouchesInView(false); }

    std::weak_ptr<ViewControllerPreviewingDelegate> delegate;
    // The same object registerForPreviewing returns and the delegate is handed; follow rewrites
    // its sourceRect before each peek request.
    std::shared_ptr<ViewControllerPreviewing> context;
    std::weak_ptr<ViewController> owner;
    std::shared_ptr<ViewController> peek;
    // Set once a commit fires, so further force in the same touch sequence is ignored until the
    // next begin or reset.
    bool committed = false;

    void touchesBegan(const TouchSet& touches, const Event& event) override
    {
        GestureRecognizer::touchesBegan(touches, event);
        committed = false;
        follow(touches);
    }
    void touchesMoved(const TouchSet& touches, const Event& event) override
    {
        GestureRecognizer::touchesMoved(touches, event);
        follow(touches);
    }
    void touchesEnded(const TouchSet& touches, const Event& event) override
    {
        GestureRecognizer::touchesEnded(touches, event);
        endPeek();
        fail();
    }
    void touchesCancelled(const TouchSet& touches, const Event& event) override
    {
        GestureRecognizer::touchesCancelled(touches, event);
        endPeek();
        fail();
    }
    // A recognizer that wins the touch (a tap on the source view, say) fails this one before the lift,
    // and a failed recognizer is not told of the lift: the sequence's end resets it, and the peek goes
    // then, as it goes with the finger.
    void reset() override
    {
        endPeek();
        committed = false;
        GestureRecognizer::reset();
    }

private:
    void follow(const TouchSet& touches)
    {
        if (touches.empty() || committed)
            return;
        const double force = touches.front()->force();
        auto d = delegate.lock();
        auto source = context->sourceView.lock();
        if (!d || !source)
            return;
        // Example: a force of 3.2 with no peek yet asks the delegate once, and a force of 4 on the
        // next move finds peek set and asks nothing. A null page leaves peek empty, so each later
        // move at or above 3.0 asks again.
        if (!peek && force >= kPreviewPeekForce) {
            // Reset to the whole source view before each request, replacing any rectangle the
            // delegate set for an earlier press.
            context->sourceRect = source->bounds();
            peek = d->previewingContextViewControllerForLocation(*context, touches.front()->location(source.get()));
            if (peek)
                if (auto screen = owner.lock())
                    screen->presentViewController(peek, true);
        }
        if (peek && force >= kPreviewCommitForce) {
            committed = true;
            // The page is copied first because endPeek clears peek, and the commit still needs it.
            auto page = peek;
            endPeek();
            d->previewingContextCommitViewController(*context, page);
        }
    }
    void endPeek()
    {
        if (!peek)
            return;
        auto page = std::move(peek);
        peek.reset();
        // The peek may sit on the screen's container (the presentation goes to the front-most presenter).
        if (page->presentingViewController())
            page->dismissViewController(false);
    }
};

struct Registrations {
    std::map<const ViewController*, std::weak_ptr<ForcePressRecognizer>> byScreen;
};

Registrations& registrations() { return AppEnvironment::current().singleton<Registrations>(); }

} // namespace

std::shared_ptr<ViewControllerPreviewing> registerForPreviewing(ViewController& controller,
                                                                std::weak_ptr<ViewControllerPreviewingDelegate> delegate,
                                                                const std::shared_ptr<View>& sourceView)
{
    // Any earlier registration of this screen is removed first, so a null sourceView still ends
    // the old registration and returns null.
    unregisterForPreviewing(controller);
    if (!sourceView)
        return nullptr;
    auto recognizer = std::make_shared<ForcePressRecognizer>();
    recognizer->delegate = std::move(delegate);
    recognizer->context = std::make_shared<ViewControllerPreviewing>();
    recognizer->context->sourceView = sourceView;
    recognizer->context->sourceRect = sourceView->bounds();
    // Held weakly so the recognizer does not keep its screen alive; shared_from_this requires the
    // controller to be owned by a shared_ptr already.
    recognizer->owner = std::dynamic_pointer_cast<ViewController>(controller.shared_from_this());
    sourceView->addGestureRecognizer(recognizer);
    registrations().byScreen[&controller] = recognizer;
    return recognizer->context;
}

void unregisterForPreviewing(ViewController& controller)
{
    auto& all = registrations().byScreen;
    auto it = all.find(&controller);
    if (it == all.end())
        return;
    if (auto recognizer = it->second.lock())
        if (auto* view = recognizer->view())
            view->removeGestureRecognizer(recognizer.get());
    // The entry is erased even when its recognizer is already gone.
    all.erase(it);
}

bool isRegisteredForPreviewing(const ViewController& controller)
{
    auto& all = registrations().byScreen;
    auto it = all.find(&controller);
    // A registration counts only while its recognizer still exists and is still attached to a
    // view.
    return it != all.end() && !it->second.expired() && it->second.lock()->view();
}

std::shared_ptr<ViewController> currentPeek(const ViewController& controller)
{
    auto& all = registrations().byScreen;
    auto it = all.find(&controller);
    if (it == all.end())
        return nullptr;
    auto recognizer = it->second.lock();
    return recognizer ? recognizer->peek : nullptr;
}

} // namespace host::ui
