#pragma once
// A view that reports its result to a target: subclasses call sendAction() when they have one.
#include "host/foundation/Object.h"
#include "host/ui/View.h"

#include <functional>
#include <memory>

class ZQTargetView : public host::ui::View {
public:
    using Action = std::function<void(host::Object& target, ZQTargetView& sender)>;

    using View::View;

    // The target is held strongly.
    void addTarget(std::shared_ptr<host::Object> target, Action action);
    const std::shared_ptr<host::Object>& target() const { return m_target; }
    void setTarget(std::shared_ptr<host::Object> target) { m_target = std::move(target); }
    const Action& action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

protected:
    // Sends the action to the target when both are set.
    void sendAction();

private:
    std::shared_ptr<host::Object> m_target;
    Action m_action;
};
