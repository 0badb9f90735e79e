/*
 * Lays out a table row as an icon, a fixed-width name and a right-aligned value, with a spinner
 * placed over the value's area. setShowIndicator swaps between the spinner and the value, so only
 * one of them is visible after a call. The row's parts are made and constrained once in the
 * constructor; callers set their contents through the accessors.
 */
#include "app/sharedui/ProductPropertyTableViewCell.h"

#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/OutlineButton.h"
#include "host/ui/ConstraintMaker.h"

using namespace host::ui;

ProductPropertyTableViewCell::ProductPropertyTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    View& content = contentView();
    m_iconImageView = ImageView::create();
    m_iconImageView->setImage(ColorfulImage::kvbBundleImageNamed("ppn_default_icon"));
    m_iconImageView->setContentMode(ContentMode::ScaleAspectFit);
    content.addSubview(m_iconImageView);

    m_nameLabel = Label::create();
    m_nameLabel->setFont(Font::system(16));
    m_nameLabel->setTextColor(Color::black());
    m_nameLabel->setTextAlignment(TextAlignment::Left);
    content.addSubview(m_nameLabel);

    m_valueLabel = Label::create();
    m_valueLabel->setFont(Font::system(16));
    // Grey at 60 percent white, set apart from the black name.
    m_valueLabel->setTextColor(Color::white(0.6));
    m_valueLabel->setTextAlignment(TextAlignment::Right);
    content.addSubview(m_valueLabel);

    // The spinner uses the pressed green from OutlineButton, so it matches those buttons.
    m_indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    m_indicator->setColor(OutlineButton::kPressedGreen);
    content.addSubview(m_indicator);

    // The icon is 15 points from the left edge and 36 points wide, and its height comes from the
    // default image and its aspect-fit scaling.
    makeConstraints(*m_iconImageView, [&](ConstraintMaker& make) {
        make.left().equalTo(&content).offset(15);
        make.width().equalTo(36);
        make.centerY().equalTo(&content);
    });
    makeConstraints(*m_nameLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(m_iconImageView->rightAnchor()).offset(15);
        // A fixed 120-point name column lines up the values across rows; a longer name is cut to
        // that width.
        make.width().equalTo(120);
        make.top().bottom().equalTo(&content);
    });
    // The value takes all the space from the name's right edge to 20 points before the row's right
    // edge.
    makeConstraints(*m_valueLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(m_nameLabel->rightAnchor());
        make.right().equalTo(&content).offset(-20);
        make.top().bottom().equalTo(&content);
    });
    makeConstraints(*m_indicator, [&](ConstraintMaker& make) {
        make.width().height().equalTo(20);
        make.centerY().equalTo(&content);
        // The spinner sits 26 points in from the right, inside the value's area, which is why the
        // value is hidden while it shows.
        make.right().equalTo(&content).offset(-26);
    });
}

std::shared_ptr<ProductPropertyTableViewCell> ProductPropertyTableViewCell::initWithStyle(TableViewCellStyle style,
                                                                                          std::string reuseIdentifier)
{
    return std::make_shared<ProductPropertyTableViewCell>(style, std::move(reuseIdentifier));
}

void ProductPropertyTableViewCell::setShowIndicator(bool show)
{
    m_showIndicator = show;
    if (show) {
        m_indicator->setHidden(false);
        m_indicator->startAnimating();
        m_valueLabel->setHidden(true);
    } else {
        // Stopping happens only while it is running, so calling this twice with false is harmless.
        if (m_indicator->isAnimating())
            m_indicator->stopAnimating();
        m_indicator->setHidden(true);
        m_valueLabel->setHidden(false);
    }
}
