#pragma once
// The application's delegate as the view layer knows it: the object that owns the application's main
// window. Views that show themselves over the whole application (the base library's card alert) go
// into that window, which need not be the key window. The application installs its delegate once at
// start-up (Application::setDelegate); the view layer holds it weakly.
#include <memory>

namespace host::ui {

class Window;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // The main window (null before the delegate has made it).
    virtual const std::shared_ptr<Window>& window() const = 0;
};

} // namespace host::ui
