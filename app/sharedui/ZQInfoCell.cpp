/*
 * Fills a reused table cell with a title and a value, creating its labels and mark image on the
 * first showWith. showIcon replaces the value with a bundle image by hiding the value label.
 */
#include "app/sharedui/ZQInfoCell.h"

#include "app/sharedui/ColorfulImage.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQInfoCell::ZQInfoCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
}

void ZQInfoCell::showWith(const std::string& title, const std::string& value)
{
    if (!m_isInit) {
        m_isInit = true;
        // The value label starts at mid-screen and ends 10 points before the right edge: a width
        // of 375 gives x 187.5 and width 177.5.
        const double W = Screen::main().width();
        m_titleLabel = Label::create({20, 0, 160, 44});
        m_titleLabel->setFont(Font::system(16));
        contentView().addSubview(m_titleLabel);
        m_valueLabel = Label::create({W / 2, 0, W / 2 - 10, 44});
        m_valueLabel->setFont(Font::system(16));
        m_valueLabel->setTextColor(Color::lightGray());
        m_valueLabel->setTextAlignment(TextAlignment::Right);
        contentView().addSubview(m_valueLabel);
        // Shares the value label's frame and keeps the image at its right edge.
        m_resultImageView = ImageView::create(m_valueLabel->frame());
        m_resultImageView->setContentMode(ContentMode::Right);
        contentView().addSubview(m_resultImageView);
    }
    m_titleLabel->setText(title);
    m_valueLabel->setText(value);
}

void ZQInfoCell::showIcon(const char* name)
{
    // Before the first showWith the subviews do not exist yet.
    if (!m_isInit)
        return;
    m_resultImageView->setImage(ColorfulImage::kvbBundleImageNamed(name));
    m_valueLabel->setHidden(true);
}

void ZQInfoCell::showSuccessIcon() { showIcon("pass.png"); }
void ZQInfoCell::showFailedIcon() { showIcon("failed.png"); }
