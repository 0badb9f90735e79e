/*
 * An icon with a text to its right. Both subviews are created on first access and pinned by
 * constraints to this view. label() calls imageView() before laying itself out, so asking only for
 * the label still creates the image view, because the label's left edge is tied to it.
 * initWithImage touches each part only when its input is non-empty.
 */
#include "app/sharedui/IconLabel.h"

#include "app/core/Util.h"
#include "app/sharedui/ColorfulImage.h"
#include "host/ui/ConstraintMaker.h"

using namespace host::ui;

std::shared_ptr<IconLabel> IconLabel::initWithImage(std::optional<std::string> imageName, std::optional<std::string> text)
{
    auto view = std::make_shared<IconLabel>();
    // The optional string becomes an optional view for Util::isEmpty, with no value passed on when
    // it is absent.
    if (!Util::isEmpty(imageName ? std::optional<std::string_view>(*imageName) : std::nullopt))
        view->imageView()->setImage(ColorfulImage::kvbBundleImageNamed(*imageName));
    if (!Util::isEmpty(text ? std::optional<std::string_view>(*text) : std::nullopt))
        view->label()->setText(*text);
    return view;
}

const std::shared_ptr<ImageView>& IconLabel::imageView()
{
    if (!m_imageView) {
        m_imageView = ImageView::create();
        m_imageView->setContentMode(ContentMode::Center);
        addSubview(m_imageView);
        makeConstraints(*m_imageView, [&](ConstraintMaker& make) {
            make.left().equalTo(this);
            // The icon column is fixed at 15 points wide and centred vertically.
            make.width().equalTo(15);
            make.centerY().equalTo(this);
        });
    }
    return m_imageView;
}

const std::shared_ptr<Label>& IconLabel::label()
{
    if (!m_label) {
        m_label = Label::create();
        m_label->setAdjustsFontSizeToFitWidth(true);
        addSubview(m_label);
        auto& image = imageView();
        makeConstraints(*m_label, [&](ConstraintMaker& make) {
            make.left().equalTo(image->rightAnchor()).offset(6);
            make.top().bottom().right().equalTo(this);
            // The low priority lets this 100-point width give way to the left, top, bottom and
            // right pins when they disagree.
            make.width().equalTo(100).priorityLow();
        });
    }
    return m_label;
}
