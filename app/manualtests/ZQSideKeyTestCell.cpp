/*
 * Builds one side-key row in code and lays it out by hand: a rounded background, the title on the
 * left, and a result picture and 异常 button on the right. setModel chooses the title and the
 * picture from the model and the int stored under its code. The button hands the row's model to
 * the delegate, which is held weakly.
 */
#include "app/manualtests/ZQSideKeyTestCell.h"

#include "app/core/Util.h"
#include "app/manualtests/ZQSideKeyAutoTestViewController.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"

using namespace host::ui;

ZQSideKeyTestCell::ZQSideKeyTestCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    m_bgView = View::create();
    m_bgView->setBackgroundColor(ColorCategory::zq_colorWithHexString("F7F8FA"));
    m_bgView->layer()->setCornerRadius(8);
    contentView().addSubview(m_bgView);
    m_titleLabel = Label::create();
    m_titleLabel->setFont(Font::named("PingFangSC-Medium", 16));
    m_titleLabel->setTextColor(ColorCategory::zq_colorWithHexString("454545"));
    m_bgView->addSubview(m_titleLabel);
    m_resultImgV = ImageView::create();
    m_resultImgV->setContentMode(ContentMode::ScaleAspectFit);
    m_bgView->addSubview(m_resultImgV);
    m_abnormalBtn = Button::create();
    ButtonCategory::setUpperTitle(*m_abnormalBtn, ZQLocalized("异常"));
    m_abnormalBtn->setTitleColor(ColorCategory::zq_colorWithHexString("FF6B6B"));
    m_abnormalBtn->titleLabel()->setFont(Font::named("PingFangSC-Medium", 14));
    m_abnormalBtn->layer()->setBorderWidth(1);
    m_abnormalBtn->layer()->setBorderColor(ColorCategory::zq_colorWithHexString("FF6B6B"));
    m_abnormalBtn->layer()->setCornerRadius(4);
    // Capturing this is bound to the cell's lifetime, since the button lives in the cell's own
    // view tree.
    m_abnormalBtn->addTarget(ControlEvent::TouchUpInside, [this](Control&) { abnormalAction(); });
    m_bgView->addSubview(m_abnormalBtn);
}

void ZQSideKeyTestCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    // For a content view of 340×70, the background is 0,5,340,60; the title is 175 wide; the
    // picture is at 200,18; the button is at 255,15.
    m_bgView->setFrame(Rect{0, 5, b.size.width, b.size.height - 10});
    const double h = m_bgView->bounds().size.height;
    const double w = m_bgView->bounds().size.width;
    m_titleLabel->setFrame(Rect{15, 0, w - 15 - 150, h});
    m_resultImgV->setFrame(Rect{w - 140, (h - 24) / 2, 24, 24});
    m_abnormalBtn->setFrame(Rect{w - 85, (h - 30) / 2, 70, 30});
}

void ZQSideKeyTestCell::setModel(NewAppCodeModelPtr model)
{
    m_model = std::move(model);
    // The business names the keys in Chinese: an operator who reads another language gets the key's
    // own name in that language.
    std::string name = m_model ? m_model->name().value_or("") : "";
    // The model's name, or "" without one, is replaced only when the reader does not read Chinese
    // and displayName knows the code.
    if (m_model && m_model->code() && !ZQLanguageConfig::readsChinese())
        if (auto own = ZQSideKeyAutoTestViewController::displayName(*m_model->code()); !own.empty())
            name = own;
    m_titleLabel->setText(name);
    const int stored = m_model && m_model->code() ? Util::deIntValueForKey(*m_model->code()) : 0;
    // 1 gives item_normal, 2 or any other non-zero value gives item_abnormal, and 0 shows no
    // picture.
    m_resultImageName = stored == 1 ? "item_normal" : stored != 0 ? "item_abnormal" : "";
    m_resultImgV->setImage(m_resultImageName.empty() ? nullptr : ColorfulImage::kvbBundleImageNamed(m_resultImageName));
}

void ZQSideKeyTestCell::abnormalAction()
{
    // If the delegate is gone, the tap does nothing.
    auto delegate = m_delegate.lock();
    if (delegate)
        delegate->selectAbnormalOnCell(*this, m_model);
}
