/*
 * Builds a table row once, at construction, and never rebuilds it on reuse. The title label is
 * pinned left and centred vertically. The value label is pinned right, and its top and bottom are
 * tied to the content view, so its text of any number of lines sets the row's height under
 * automatic row sizing. The hairline runs from the title's left edge to the right edge along the
 * bottom. Callers fill the row only through the tLabel, vLabel and line accessors.
 */
#include "app/identity/ZQDILabelCell.h"

#include "app/sharedui/ColorCategory.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQDILabelCell::ZQDILabelCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setupUI();
}

// Lazy cache: 0 means the screen has not been asked yet, so the first call reads Screen::main()
// and later calls return the stored value.
double ZQDILabelCell::scale()
{
    if (m_scale == 0)
        m_scale = Screen::main().scale();
    return m_scale;
}

void ZQDILabelCell::setupUI()
{
    // The layout is sized for a 375-point-wide screen: on a 414-point screen s is about 1.104, so
    // the title width 172 * s comes to about 189.9.
    const double s = Screen::main().width() / 375.0;
    const bool pad = Screen::main().idiom() == UserInterfaceIdiom::Pad;
    setSelectionStyle(TableViewCellSelectionStyle::None);
    contentView().setBackgroundColor(Color::white());

    m_tLabel = Label::create();
    m_tLabel->setTextColor(ColorCategory::zq_colorWithHexString("454545"));
    // The ternary binds before nothing else, so a pad gets a fixed 14 and other devices get 16
    // scaled by s.
    m_tLabel->setFont(Font::named("PingFangSC-Regular", pad ? 14 : 16 * s));
    contentView().addSubview(m_tLabel);
    makeConstraints(*m_tLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(contentViewPtr()).offset(15);
        make.width().equalTo(172 * s);
        make.centerY().equalTo(contentViewPtr());
    });

    m_vLabel = Label::create();
    m_vLabel->setNumberOfLines(0);
    m_vLabel->setTextAlignment(TextAlignment::Right);
    m_vLabel->setTextColor(ColorCategory::zq_colorWithHexString("A0A5C1"));
    m_vLabel->setFont(Font::named("PingFangSC-Regular", pad ? 12 : 14 * s));
    contentView().addSubview(m_vLabel);
    // The 14-point top and bottom insets plus the minimum height of 32 give every row at least 14
    // + 32 + 14 = 60 points, whatever the text.
    makeConstraints(*m_vLabel, [&](ConstraintMaker& make) {
        make.right().equalTo(contentViewPtr()).offset(-15);
        make.width().equalTo(155 * s);
        make.top().equalTo(contentViewPtr()).offset(14);
        make.bottom().equalTo(contentViewPtr()).offset(-14);
        make.height().greaterThanOrEqualTo(32);
    });

    m_line = std::make_shared<View>();
    m_line->setBackgroundColor(ColorCategory::zq_colorWithHexString("EEEEEE"));
    contentView().addSubview(m_line);
    makeConstraints(*m_line, [&](ConstraintMaker& make) {
        make.left().equalTo(m_tLabel->leftAnchor());
        make.right().bottom().equalTo(contentViewPtr());
        // The separator's thickness grows with the screen scale: scale 2 gives 1.0 and scale 3
        // gives 1.5.
        make.height().equalTo(scale() * 0.5);
    });
}
