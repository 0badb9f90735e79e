#pragma once
// A text field whose text sits 10 points in from the sides and 6 from top and bottom.
#include "host/ui/TextField.h"

class InsetsTextField : public host::ui::TextField {
public:
    using TextField::TextField;

    static constexpr host::ui::EdgeInsets kInsets{6, 10, 6, 10};

    host::ui::Rect textRect(const host::ui::Rect& bounds) const override { return bounds.inset(kInsets); }
    host::ui::Rect editingRect(const host::ui::Rect& bounds) const override { return bounds.inset(kInsets); }
};
