/*
 * Builds a 60-point row at construction. A title label sits on the left, a 20-point disclosure
 * image on the right, and a 1-point separator runs along the bottom from the label's left edge to
 * the cell's right. The two-argument constructor uses the image named "youjiantou".
 */
#include "app/identity/ZQDIAccessCell.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQDIAccessCell::ZQDIAccessCell(TableViewCellStyle style, std::string reuseIdentifier)
    : ZQDIAccessCell(style, std::move(reuseIdentifier), "youjiantou")
{
}

ZQDIAccessCell::ZQDIAccessCell(TableViewCellStyle style, std::string reuseIdentifier, std::string accessImage)
    : TableViewCell(style, std::move(reuseIdentifier)), m_accessImage(std::move(accessImage))
{
    setupUI();
}

void ZQDIAccessCell::setupUI()
{
    // Label width and font size scale against a 375-point screen. For example, a 412.5-point
    // screen gives 1.1, so the font is 17.6 points and the label 189.2 points wide.
    const double s = Screen::main().width() / 375.0;
    setSelectionStyle(TableViewCellSelectionStyle::None);
    contentView().setBackgroundColor(Color::white());
    m_tLabel = Label::create();
    m_tLabel->setTextColor(ColorCategory::zq_colorWithHexString("454545"));
    m_tLabel->setFont(Font::named("PingFangSC-Regular", 16 * s));
    contentView().addSubview(m_tLabel);
    makeConstraints(*m_tLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(contentViewPtr()).offset(15);
        make.width().equalTo(172 * s);
        make.top().bottom().equalTo(contentViewPtr());
        // The label's fixed height, tied to the content view's top and bottom, gives the row its
        // 60 points.
        make.height().equalTo(60);
    });
    m_accessImg = ImageView::create();
    m_accessImg->setImage(ColorfulImage::kvbBundleImageNamed(m_accessImage));
    contentView().addSubview(m_accessImg);
    makeConstraints(*m_accessImg, [&](ConstraintMaker& make) {
        make.width().height().equalTo(20);
        make.right().equalTo(contentViewPtr()).offset(-15);
        make.centerY().equalTo(contentViewPtr());
    });
    m_sepLine = std::make_shared<View>();
    m_sepLine->setBackgroundColor(ColorCategory::zq_colorWithHexString("EEEEEE"));
    contentView().addSubview(m_sepLine);
    makeConstraints(*m_sepLine, [&](ConstraintMaker& make) {
        make.height().equalTo(1);
        // The separator starts under the label rather than at the cell's edge, so it is inset 15
        // points.
        make.left().equalTo(m_tLabel->leftAnchor());
        make.right().bottom().equalTo(contentViewPtr());
    });
}
