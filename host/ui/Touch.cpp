/*
 * Converts a touch's stored window coordinates into a given view's coordinates, and picks out the
 * touches of an event whose hit-tested view is a given view.
 */
#include "host/ui/Touch.h"

#include "host/ui/View.h"

namespace host::ui {

Point Touch::location(const View* inView) const
{
    return inView ? inView->convertPointFrom(m_location, nullptr) : m_location;
}

Point Touch::previousLocation(const View* inView) const
{
    return inView ? inView->convertPointFrom(m_previous, nullptr) : m_previous;
}

TouchSet Event::touchesForView(const View* view) const
{
    TouchSet out;
    for (auto& t : m_touches)
        if (t->view() == view)
            out.push_back(t);
    return out;
}

} // namespace host::ui
