/*
 * Keeps one shared record per app environment of the toasts on screen and the toasts waiting, and
 * moves each toast through fade-in, display time, fade-out and removal. show either presents a
 * toast at once or appends it to the queue. It queues only when queueing is on and a toast is
 * already on screen. finished removes a toast and, once nothing is left on screen, presents the
 * next queued one, so queued toasts appear one after another. All timing runs on the main run loop
 * through two delayed posts per toast.
 */
#include "host/ui/Toast.h"

#include "host/foundation/AppEnvironment.h"
#include "host/ui/View.h"

#include <algorithm>
#include <deque>

namespace host::ui {

namespace {

// A toast waiting its turn. The target view is held weakly: if that view has gone when the toast's
// turn comes, the toast is dropped and its completion gets false.
struct Pending {
    std::shared_ptr<View> toast;
    std::weak_ptr<View> onView;
    double duration;
    Point center;
    std::function<void(bool)> completion;
};

struct ToastState {
    bool queueEnabled = true;
    std::vector<std::shared_ptr<View>> active;
    std::deque<Pending> queue;
};

ToastState& state() { return host::AppEnvironment::current().singleton<ToastState>(); }

void present(Pending p);

// Detaches the toast, drops it from the active list and calls its completion with false. It then
// starts the next queued toast only when no other toast is still on screen.
void finished(const std::shared_ptr<View>& toast, const std::function<void(bool)>& completion)
{
    auto& s = state();
    if (toast->superview())
        toast->removeFromSuperview();
    std::erase(s.active, toast);
    if (completion)
        completion(false);
    if (s.active.empty() && !s.queue.empty()) {
        Pending next = std::move(s.queue.front());
        s.queue.pop_front();
        present(std::move(next));
    }
}

void present(Pending p)
{
    auto on = p.onView.lock();
    // The target view died while the toast was queued; nothing is shown.
    if (!on) {
        if (p.completion)
            p.completion(false);
        return;
    }
    auto& s = state();
    auto toast = p.toast;
    toast->setCenter(p.center);
    // Alpha is set to 0 outside any animation so that the fade-in starts from transparent.
    View::performWithoutAnimation([&] { toast->setAlpha(0); });
    on->addSubview(toast);
    s.active.push_back(toast);
    View::animate(Toast::kFadeDuration, [&] { toast->setAlpha(1); });
    auto completion = p.completion;
    // Example: a duration of 2 starts the fade-out 2.2 s after presenting and removes the toast at
    // 2.4 s. A negative duration counts as 0.
    double hideAt = Toast::kFadeDuration + std::max(0.0, p.duration);
    host::RunLoop::main().postAfter(host::Seconds(hideAt), [toast, completion] {
        View::animate(Toast::kFadeDuration, [&] { toast->setAlpha(0); });
        host::RunLoop::main().postAfter(host::Seconds(Toast::kFadeDuration), [toast, completion] {
            // When the timer fires after the environment has gone, the cleanup is skipped, because
            // state() needs a current environment.
            if (host::AppEnvironment::currentOrNull())
                finished(toast, completion);
        });
    });
}

} // namespace

void Toast::show(std::shared_ptr<View> toast, View& onView, double duration, Point center, std::function<void(bool)> completion)
{
    if (!toast)
        return;
    auto& s = state();
    Pending p{std::move(toast), std::static_pointer_cast<View>(onView.weak_from_this().lock()), duration, center,
              std::move(completion)};
    // A toast waits only while queueing is on and some toast is showing. Otherwise it appears at
    // once, alongside any others.
    if (s.queueEnabled && !s.active.empty()) {
        s.queue.push_back(std::move(p));
        return;
    }
    present(std::move(p));
}

bool Toast::isQueueEnabled() { return state().queueEnabled; }
void Toast::setQueueEnabled(bool enabled) { state().queueEnabled = enabled; }
std::vector<std::shared_ptr<View>> Toast::activeToasts() { return state().active; }
std::size_t Toast::queuedCount() { return state().queue.size(); }

void Toast::hideAll()
{
    auto& s = state();
    s.queue.clear();
    // Timers already posted for these toasts still fire later and call finished. finished then
    // finds the toasts detached and the active list empty.
    for (auto& t : std::vector<std::shared_ptr<View>>(s.active))
        if (t->superview())
            t->removeFromSuperview();
    s.active.clear();
}

} // namespace host::ui
