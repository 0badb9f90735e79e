#pragma once
// What a previewing (peek and pop) delegate is handed: the view the press started on, and the
// rectangle of it that stays sharp while the preview rises; the delegate sets that rectangle.
#include "host/graphics/Geometry.h"
#include "host/ui/View.h"

#include <memory>

struct ViewControllerPreviewing {
    std::weak_ptr<host::ui::View> sourceView;
    host::ui::Rect sourceRect;
};
