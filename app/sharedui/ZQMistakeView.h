#pragma once
// A warning line: an orange text with a warning icon to its left.
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/View.h"

#include <memory>
#include <string>

class ZQMistakeView : public host::ui::View {
public:
    ZQMistakeView();
    explicit ZQMistakeView(const host::ui::Rect& frame);

    void setText(const std::string& text);
    const std::shared_ptr<host::ui::Label>& label() const { return m_label; }
    const std::shared_ptr<host::ui::ImageView>& icon() const { return m_icon; }

private:
    void build();
    std::shared_ptr<host::ui::Label> m_label;
    std::shared_ptr<host::ui::ImageView> m_icon;
};
