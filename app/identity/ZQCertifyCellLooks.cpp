/*
 * Small helpers shared by the certify rows, each making a fresh styled view or setting up a label
 * it is given.
 */
#include "app/identity/ZQCertifyCellLooks.h"

#include "app/sharedui/ZQBundle.h"

#include <algorithm>

using namespace host::ui;

namespace certifycell {

void showStatus(Label& label, bool success)
{
    // The localisation key and the colour both follow the verdict.
    label.setText(ZQLocalized(success ? "正常" : "异常"));
    label.setTextColor(Color::fromRgb(success ? 0x06C66C : 0xFF6B6B));
}

std::shared_ptr<Label> valueLabel()
{
    auto label = Label::create();
    label->setFont(Font::system(14));
    label->setTextColor(Color::fromRgb(0x333333));
    label->setTextAlignment(TextAlignment::Right);
    return label;
}

std::shared_ptr<Label> captionLabel(std::string_view text)
{
    auto label = Label::create();
    label->setFont(Font::system(14));
    label->setTextColor(Color::fromRgb(0x999999));
    label->setText(ZQLocalized(text));
    return label;
}

std::shared_ptr<View> panel()
{
    // The panel has no frame yet; the row that uses it sets the frame.
    auto view = std::make_shared<View>();
    view->setBackgroundColor(Color::white());
    return view;
}

void layoutRows(const std::vector<std::pair<Label*, Label*>>& rows, double y, double width)
{
    // A null caption or value leaves its slot empty, but the row still takes its 30 points. The
    // value label runs from x 80 to width - 10, so width 345 gives 255, and any width below 90
    // gives 0.
    for (const auto& [caption, value] : rows) {
        if (caption)
            caption->setFrame(Rect{15, y, 65, 20});
        if (value)
            value->setFrame(Rect{80, y, std::max(0.0, width - 90), 20});
        y += 30;
    }
}

} // namespace certifycell
