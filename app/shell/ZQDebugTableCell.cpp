/*
 * Builds the engineering screen's row once in the constructor; afterwards the two setters change
 * only the title text and whether the check mark is visible.
 */
#include "app/shell/ZQDebugTableCell.h"

#include "host/graphics/Color.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

using namespace host::ui;

ZQDebugTableCell::ZQDebugTableCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    m_titleLabel = Label::create();
    m_titleLabel->setFont(Font::system(16));
    m_titleLabel->setTextColor(Color::fromRgb(0x333333));
    // Hidden until setIsChecked(true). The title's right edge is tied to this image, so a long
    // title stops 10 points short of it even while it is hidden.
    m_checkImg = std::make_shared<ImageView>(imageNamed("duihao"));
    m_checkImg->setHidden(true);
    contentView().addSubview(m_titleLabel);
    contentView().addSubview(m_checkImg);
    makeConstraints(*m_titleLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(contentViewPtr()).offset(16);
        make.centerY().equalTo(contentViewPtr());
        make.right().equalTo(m_checkImg->leftAnchor()).offset(-10);
    });
    makeConstraints(*m_checkImg, [&](ConstraintMaker& make) {
        make.right().equalTo(contentViewPtr()).offset(-16);
        make.centerY().equalTo(contentViewPtr());
        // A fixed 20 by 20 box, so the mark's size does not follow the image's own size.
        make.width().height().equalTo(20);
    });
}

void ZQDebugTableCell::setTitle(std::string title)
{
    // The stored values mirror what the views show, so title() and isChecked() read back the last
    // value set.
    m_title = std::move(title);
    m_titleLabel->setText(m_title);
}

void ZQDebugTableCell::setIsChecked(bool checked)
{
    m_isChecked = checked;
    m_checkImg->setHidden(!checked);
}
