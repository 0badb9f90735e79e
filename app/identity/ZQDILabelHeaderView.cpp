/*
 * Builds a plain section header: a light background with one single-line title, inset 15 points on
 * each side and centred vertically. Tables obtain it through headerForTable, which reuses a queued
 * header when one exists, so the title is the only per-section state.
 */
#include "app/identity/ZQDILabelHeaderView.h"

#include "app/sharedui/ColorCategory.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"
#include "host/ui/TableView.h"

using namespace host::ui;

ZQDILabelHeaderView::ZQDILabelHeaderView(std::string reuseIdentifier) : m_reuseIdentifier(std::move(reuseIdentifier))
{
    setup();
}

// Both the dequeue and the fallback use kReuseIdentifier. If the queue is empty, or returns a view
// of another type, the dynamic cast yields null and a fresh header is built.
std::shared_ptr<ZQDILabelHeaderView> ZQDILabelHeaderView::headerForTable(TableView& table, const std::string& title)
{
    auto header = std::dynamic_pointer_cast<ZQDILabelHeaderView>(table.dequeueReusableHeaderFooterView(kReuseIdentifier));
    if (!header)
        header = std::make_shared<ZQDILabelHeaderView>(kReuseIdentifier);
    // The title is set on every call, because a reused header still shows the title of the section
    // it last served.
    header->tLabel()->setText(title);
    return header;
}

void ZQDILabelHeaderView::setup()
{
    // This is the same 375-point design scale as the row cell: on a 320-point screen the font is
    // 14 * 0.853, about 11.9.
    const double s = Screen::main().width() / 375.0;
    setBackgroundColor(ColorCategory::zq_colorWithHexString("F7F7F7"));
    m_tLabel = Label::create();
    m_tLabel->setTextColor(ColorCategory::zq_colorWithHexString("949CA2"));
    m_tLabel->setFont(Font::named("PingFangSC-Regular", 14 * s));
    addSubview(m_tLabel);
    makeConstraints(*m_tLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(this).offset(15);
        make.right().equalTo(this).offset(-15);
        make.centerY().equalTo(this);
    });
}
