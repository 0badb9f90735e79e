#pragma once
// One cell of the touch-screen test's grid: where it is and whether a finger has crossed it.
#include "host/foundation/Object.h"
#include "host/graphics/Geometry.h"

class GridInfo : public host::Object {
public:
    GridInfo() = default;
    GridInfo(host::ui::Rect rect, bool touched) : m_rect(rect), m_isTouched(touched) {}

    const host::ui::Rect& rect() const { return m_rect; }
    void setRect(host::ui::Rect rect) { m_rect = rect; }
    bool isTouched() const { return m_isTouched; }
    void setIsTouched(bool touched) { m_isTouched = touched; }

private:
    host::ui::Rect m_rect;
    bool m_isTouched = false;
};
