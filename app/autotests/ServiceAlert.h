#pragma once
// The alerts that automatic test services show over whatever screen is in front. A button acts on
// its service only while that lives: an alert can outlast the run that showed it.
#include "app/sharedui/WindowCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/ui/AlertController.h"

#include <memory>
#include <string_view>

namespace service_alert {

// A button with a localised title whose action gets the service itself.
template <class Service, class Act>
std::shared_ptr<host::ui::AlertAction> action(Service& service, std::string_view title, host::ui::AlertActionStyle style,
                                              Act act)
{
    std::weak_ptr<Service> weak = std::static_pointer_cast<Service>(service.shared_from_this());
    return host::ui::AlertAction::create(ZQLocalized(title), style,
                                         [weak, act = std::move(act)](host::ui::AlertAction&) {
                                             if (auto self = weak.lock())
                                                 act(*self);
                                         });
}

// Shows the alert over the front screen; `what` names it in the log line when there is none.
inline void presentOnFront(const std::shared_ptr<host::ui::AlertController>& alert, bool animated, std::string_view what)
{
    if (auto* front = WindowCategory::currentViewController())
        front->presentViewController(alert, animated);
    else
        LOG_WARN("no screen to show the {} alert on", what);
}

// Shows it on the next turn of the main loop, when the service still lives and still wants it
// (answered or dismissed in between, it is not shown).
template <class Service, class StillWanted>
void presentNextTurn(Service& service, std::shared_ptr<host::ui::AlertController> alert, std::string_view what,
                     StillWanted stillWanted)
{
    std::weak_ptr<Service> weak = std::static_pointer_cast<Service>(service.shared_from_this());
    host::DispatchQueue::main().async([weak, alert = std::move(alert), what = std::string(what), stillWanted] {
        auto self = weak.lock();
        if (self && stillWanted(*self, alert))
            presentOnFront(alert, true, what);
    });
}

inline void dismissIfShown(const std::shared_ptr<host::ui::AlertController>& alert, bool animated)
{
    if (alert && alert->presentingViewController())
        alert->dismissViewController(animated);
}

} // namespace service_alert
