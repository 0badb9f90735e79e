#pragma once
// The responder chain: views and view controllers receive touches and pass what they do not handle to
// the next responder (a view's controller, else its superview; a controller's view's superview).
#include "host/foundation/Object.h"
#include "host/ui/Touch.h"

#include <string>

namespace host::ui {

class Responder : public host::Object {
public:
    ~Responder() override;

    virtual Responder* nextResponder() const { return nullptr; }

    // The defaults forward to the next responder.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // Keyboard focus (text fields and text views).
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // The class name for finding views and screens: the registered name, else the C++ type without namespaces.
    std::string typeName() const;
};

} // namespace host::ui
