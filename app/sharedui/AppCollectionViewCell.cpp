/*
 * Builds a white grid tile whose content view holds an item picture, a centred name label and a
 * result image, laid out in one row with constraints.
 */
#include "app/sharedui/AppCollectionViewCell.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "host/ui/ConstraintMaker.h"

using namespace host::ui;

// The passed frame keeps its origin and width, but the height is always set to 108 points.
AppCollectionViewCell::AppCollectionViewCell(const Rect& frame)
    : CollectionViewCell(Rect{frame.origin, {frame.width(), 108}})
{
    setBackgroundColor(Color::white());
    View& content = contentView();
    m_imageView = ImageView::create();
    m_imageView->setImage(ColorfulImage::kvbBundleImageNamed("bluetooth.png"));
    m_imageView->setContentMode(ContentMode::ScaleAspectFit);
    content.addSubview(m_imageView);
    m_nameLabel = Label::create();
    m_nameLabel->setFont(Font::system(15));
    m_nameLabel->setTextColor(ColorCategory::zq_colorWithHexString("333333"));
    m_nameLabel->setTextAlignment(TextAlignment::Center);
    m_nameLabel->setText("Test");
    content.addSubview(m_nameLabel);
    m_resultImageView = ImageView::create();
    m_resultImageView->setContentMode(ContentMode::Center);
    content.addSubview(m_resultImageView);

    // The picture sits 15 points from the left edge, 40 wide and centred vertically; its height is
    // not constrained here.
    makeConstraints(*m_imageView, [&](ConstraintMaker& make) {
        make.left().equalTo(&content).offset(15);
        make.width().equalTo(40);
        make.centerY().equalTo(&content);
    });
    // The label starts 15 points right of the picture and is pinned only by its left edge and
    // vertical centre, so its width comes from its text.
    makeConstraints(*m_nameLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(m_imageView->rightAnchor()).offset(15);
        make.centerY().equalTo(&content);
    });
    // The result mark keeps a 15-point inset from the right edge, and the Center content mode
    // draws its image at natural size.
    makeConstraints(*m_resultImageView, [&](ConstraintMaker& make) {
        make.centerY().equalTo(&content);
        make.right().equalTo(&content).offset(-15);
    });
}

std::shared_ptr<AppCollectionViewCell> AppCollectionViewCell::initWithFrame(const Rect& frame)
{
    return std::make_shared<AppCollectionViewCell>(frame);
}
