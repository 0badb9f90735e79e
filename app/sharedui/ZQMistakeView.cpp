/*
 * Builds the warning line from a multi-line label and a 16-point icon pinned 4 points to the
 * label's left, both placed with constraints; setText changes only the label.
 */
#include "app/sharedui/ZQMistakeView.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQMistakeView::ZQMistakeView() { build(); }
ZQMistakeView::ZQMistakeView(const Rect& frame) : View(frame) { build(); }

void ZQMistakeView::build()
{
    m_label = Label::create();
    m_label->setNumberOfLines(0);
    m_label->setTextColor(ColorCategory::zq_colorWithHexString("FFAB26"));
    m_label->setFont(Font::named("PingFangSC-Regular", 14 * Screen::main().width() / 375));
    addSubview(m_label);
    m_icon = ImageView::create();
    m_icon->setImage(ColorfulImage::kvbBundleImageNamed("mistake"));
    addSubview(m_icon);

    makeConstraints(*m_label, [&](ConstraintMaker& make) {
        make.top().bottom().equalTo(this);
        make.centerX().equalTo(this).offset(12);
        // The label may be at most 20 points narrower than the view, which is the room the
        // 16-point icon and its 4-point gap take.
        make.width().lessThanOrEqualTo(this).offset(-20);
    });
    makeConstraints(*m_icon, [&](ConstraintMaker& make) {
        make.width().height().equalTo(16);
        make.centerY().equalTo(this);
        make.right().equalTo(m_label->leftAnchor()).offset(-4);
    });
}

void ZQMistakeView::setText(const std::string& text) { m_label->setText(text); }
