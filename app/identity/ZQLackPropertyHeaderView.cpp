/*
 * A section header: a label on light grey that shows the property's name, or nothing when the name
 * is absent.
 */
#include "app/identity/ZQLackPropertyHeaderView.h"

#include "app/sharedui/ColorCategory.h"
#include "host/graphics/Font.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQLackPropertyHeaderView::ZQLackPropertyHeaderView(std::string reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier))
{
    setBackgroundColor(ColorCategory::zq_colorWithHexString("F0F0F0"));
    // Starting 20 points in and 20 narrower than the screen, the label reaches the screen's right
    // edge.
    m_label = Label::create(Rect{20, 5, Screen::main().width() - 20, 20});
    m_label->setFont(Font::system(18));
    m_label->setNumberOfLines(0);
    addSubview(m_label);
}

void ZQLackPropertyHeaderView::setPpModel(const ZQLackPropertyModel& model) { m_label->setText(model.name().value_or("")); }
