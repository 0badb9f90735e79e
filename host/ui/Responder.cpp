/*
 * Default responder behaviour: each touch phase is handed unchanged to nextResponder(), so an
 * event climbs the chain until an override stops it. Keyboard focus lives in one slot on
 * Application, which becomeFirstResponder, resignFirstResponder, isFirstResponder and the
 * destructor read and write. typeName gives a display name from the registered class name, else
 * from the demangled dynamic type.
 */
#include "host/ui/Responder.h"

#include "host/ui/Application.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace host::ui {

// Clears the application's first-responder slot if it still points here, so the slot never keeps a
// pointer to a destroyed object.
Responder::~Responder()
{
    if (Application::currentFirstResponder() == this)
        Application::setCurrentFirstResponder(nullptr);
}

void Responder::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (Responder* next = nextResponder())
        next->touchesCancelled(touches, event);
}

bool Responder::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    Responder* current = Application::currentFirstResponder();
    if (current == this)
        return true;
    // If the current responder refuses to resign, focus stays where it is and this returns false,
    // so an override of resignFirstResponder can hold on to focus.
    if (current && !current->resignFirstResponder())
        return false;
    Application::setCurrentFirstResponder(this);
    return true;
}

bool Responder::resignFirstResponder()
{
    if (Application::currentFirstResponder() == this)
        Application::setCurrentFirstResponder(nullptr);
    return true;
}

bool Responder::isFirstResponder() const { return Application::currentFirstResponder() == this; }

std::string Responder::typeName() const
{
    if (!className().empty())
        return className();
    int status = 0;
    // typeid on *this yields the dynamic type, so a subclass reports its own name rather than
    // Responder.
    const char* mangled = typeid(*this).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc, so it is released with free; when
    // demangling failed the pointer is null and free does nothing.
    std::free(demangled);
    // Only the part after the last "::" is kept, so "host::ui::ScrollView" becomes "ScrollView"; a
    // name without "::" is returned whole.
    auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

} // namespace host::ui
