/*
 * Builds a function tile with a picture, a spinner, a title and a description stacked top to
 * bottom; bind repaints it from a tile model according to its status.
 */
#include "app/shell/ZQHomeFunctionItemCell.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "host/graphics/Font.h"
#include "host/ui/ConstraintMaker.h"

using namespace host::ui;

ZQHomeFunctionItemCell::ZQHomeFunctionItemCell(const Rect& frame) : CollectionViewCell(frame)
{
    setBackgroundColor(Color::white());
    View& content = contentView();
    m_pic = ImageView::create();
    m_pic->setContentMode(ContentMode::ScaleAspectFit);
    content.addSubview(m_pic);
    m_indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Medium);
    m_indicator->setColor(ColorCategory::zq_colorWithHexString("#999999"));
    content.addSubview(m_indicator);
    m_title = Label::create();
    m_title->setFont(Font::system(16, FontWeight::Medium));
    m_title->setTextColor(ColorCategory::zq_colorWithHexString("#333333"));
    m_title->setTextAlignment(TextAlignment::Center);
    content.addSubview(m_title);
    m_desc = Label::create();
    m_desc->setFont(Font::system(12));
    m_desc->setTextAlignment(TextAlignment::Center);
    content.addSubview(m_desc);

    // The picture is a 64 square centred 18 above the cell's middle, and the spinner is centred on
    // it, so the Checking state replaces the picture in place.
    makeConstraints(*m_pic, [&](ConstraintMaker& make) {
        make.centerX().equalTo(&content);
        make.centerY().equalTo(&content).offset(-18);
        make.width().height().equalTo(64);
    });
    makeConstraints(*m_indicator, [&](ConstraintMaker& make) {
        make.centerX().centerY().equalTo(m_pic.get());
    });
    makeConstraints(*m_title, [&](ConstraintMaker& make) {
        make.left().right().equalTo(&content).inset(4);
        make.top().equalTo(m_pic->bottomAnchor()).offset(12);
    });
    makeConstraints(*m_desc, [&](ConstraintMaker& make) {
        make.left().right().equalTo(&content).inset(4);
        make.top().equalTo(m_title->bottomAnchor()).offset(4);
    });
}

void ZQHomeFunctionItemCell::bind(const ZQHomeFunctionItemModel& model)
{
    m_title->setText(model.title);
    m_desc->setText(model.desc);
    // Reset on every bind because cells are reused, and the Unavailable and NetworkFailed cases
    // recolour it.
    m_desc->setTextColor(Color::black());
    switch (model.status) {
    case HomeFunctionStatus::Checking:
        // Checking hides the picture and spins the indicator in its place.
        m_pic->setHidden(true);
        m_pic->setImage(ColorfulImage::kvbBundleImageNamed(model.pic));
        m_indicator->startAnimating();
        break;
    case HomeFunctionStatus::Available:
        m_pic->setHidden(false);
        m_pic->setImage(ColorfulImage::kvbBundleImageNamed(model.pic));
        m_indicator->stopAnimating();
        break;
    case HomeFunctionStatus::Unavailable:
        m_pic->setHidden(false);
        // Unavailable shows the disabled picture and its description in grey.
        m_pic->setImage(ColorfulImage::kvbBundleImageNamed(model.disablePic));
        m_indicator->stopAnimating();
        m_desc->setText(model.disableDesc);
        m_desc->setTextColor(ColorCategory::zq_colorWithHexString("#666666"));
        break;
    case HomeFunctionStatus::NetworkFailed:
        m_pic->setHidden(false);
        m_pic->setImage(ColorfulImage::kvbBundleImageNamed(model.pic));
        m_indicator->stopAnimating();
        // NetworkFailed keeps the normal picture but shows the check-able description in red.
        m_desc->setText(model.checkAbleDesc);
        m_desc->setTextColor(Color::red());
        break;
    // Any other status changes only the texts and leaves the picture and spinner as they were.
    default:
        break;
    }
}
