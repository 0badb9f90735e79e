/*
 * Builds a picker row from a 20-point mark image and a wrapping name label, and fills both again
 * from the value handed in on each reload.
 */
#include "app/identity/ZQLackPropertyCell.h"

#include "app/sharedui/ColorfulImage.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"

using namespace host::ui;

ZQLackPropertyCell::ZQLackPropertyCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    contentView().setBackgroundColor(Color::white());
    m_mark = ImageView::create();
    contentView().addSubview(m_mark);
    m_label = Label::create();
    m_label->setFont(Font::system(16));
    m_label->setNumberOfLines(0);
    contentView().addSubview(m_label);
    // The mark stays 15 points from the left edge and vertically centred, so a name running over
    // several lines does not move it.
    makeConstraints(*m_mark, [&](ConstraintMaker& make) {
        make.left().equalTo(contentViewPtr()).offset(15);
        make.centerY().equalTo(contentViewPtr());
        make.width().height().equalTo(20);
    });
    // With no line limit and pinned 5 points from top and bottom, the label sets the row height:
    // at least 45 for the label, so at least 55 for the row.
    makeConstraints(*m_label, [&](ConstraintMaker& make) {
        make.left().equalTo(m_mark->rightAnchor()).offset(10);
        make.right().equalTo(contentViewPtr()).offset(-15);
        make.top().equalTo(contentViewPtr()).offset(5);
        make.bottom().equalTo(contentViewPtr()).offset(-5);
        make.height().greaterThanOrEqualTo(45);
    });
}

void ZQLackPropertyCell::setPpvModel(const ZQLackPpvModel& model)
{
    m_label->setText(model.name().value_or(""));
    m_mark->setImage(ColorfulImage::kvbBundleImageNamed(model.isSelected() ? "duoxuan_sel" : "duoxuan"));
}
