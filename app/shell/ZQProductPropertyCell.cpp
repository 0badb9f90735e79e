/*
 * Builds a picker row as a rounded grey card that holds a centred, wrapping name label and a
 * 60-point square button in the card's top-right corner. setItem fills the label from the item's
 * value and recolours the label and card from the item's selected flag, so a reused cell shows
 * only the item it was last given. Taps on the card and on the button go to the weakly held
 * delegate. The button is hidden by setItem, and its tap reaches only a delegate that reports it
 * responds.
 */
#include "app/shell/ZQProductPropertyCell.h"

#include "app/sharedui/ColorCategory.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Button.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"

using namespace host::ui;

ZQProductPropertyCell::ZQProductPropertyCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setupUI();
}

void ZQProductPropertyCell::setupUI()
{
    // Scale against a 375-point-wide screen, used only for the font size: on a 414-point screen s
    // is about 1.104, so the 16-point font becomes about 17.7.
    const double s = Screen::main().width() / 375.0;
    m_container = std::make_shared<View>();
    m_container->setBackgroundColor(ColorCategory::zq_colorWithHexString("F2F2F2"));
    m_container->layer()->setCornerRadius(4);
    m_container->setClipsToBounds(true);
    contentView().addSubview(m_container);
    // The card fills the content view except for 15-point side margins and a 10-point gap at the
    // bottom, which spaces consecutive rows apart.
    makeConstraints(*m_container, [&](ConstraintMaker& make) {
        make.top().equalTo(contentViewPtr());
        make.left().equalTo(contentViewPtr()).offset(15);
        make.right().equalTo(contentViewPtr()).offset(-15);
        make.bottom().equalTo(contentViewPtr()).offset(-10);
    });
    // The recognizer and the button belong to views this cell owns, so they never outlive it (the
    // cell is still being made here: no shared reference to it exists yet).
    m_container->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { tapCell(); }));

    m_tLabel = Label::create();
    m_tLabel->setFont(Font::named("PingFangSC-Regular", 16 * s));
    m_tLabel->setTextColor(Color::black());
    m_tLabel->setTextAlignment(TextAlignment::Center);
    m_tLabel->setNumberOfLines(0);
    m_container->addSubview(m_tLabel);
    // The fixed 22-point top and bottom insets let the card grow with the wrapped text, since the
    // table sizes rows automatically.
    makeConstraints(*m_tLabel, [&](ConstraintMaker& make) {
        make.left().equalTo(m_container).offset(15);
        make.right().equalTo(m_container).offset(-15);
        make.centerY().equalTo(m_container);
        make.top().equalTo(m_container).offset(22);
        make.bottom().equalTo(m_container).offset(-22);
    });

    m_btn = std::make_shared<Button>(ButtonType::Custom);
    m_btn->setImage(imageNamed("wen_hao"));
    m_btn->addTarget(ControlEvent::TouchUpInside, [this](Control&) { showHelpInfo(); });
    m_container->addSubview(m_btn);
    makeConstraints(*m_btn, [&](ConstraintMaker& make) {
        make.top().right().equalTo(m_container);
        make.width().height().equalTo(60);
    });
}

void ZQProductPropertyCell::setItem(std::shared_ptr<ProductPropertyDetailItem> item)
{
    m_item = std::move(item);
    // A null item and an item without a value both show an empty label.
    m_tLabel->setText(m_item ? m_item->value().value_or("") : "");
    // No row of the picker offers help.
    m_btn->setHidden(true);
    // Both colours are set on every call, because a dequeued cell may still carry the colours of a
    // row that was selected before.
    const bool selected = m_item && m_item->isSelected();
    m_tLabel->setTextColor(selected ? Color::white() : Color::black());
    m_container->setBackgroundColor(ColorCategory::zq_colorWithHexString(selected ? "5772FF" : "F2F2F2"));
}

void ZQProductPropertyCell::tapCell()
{
    // The delegate is held weakly; once it is gone the tap does nothing.
    if (auto delegate = m_delegate.lock())
        delegate->didTapCell(*this);
}

void ZQProductPropertyCell::showHelpInfo()
{
    if (auto delegate = m_delegate.lock(); delegate && delegate->respondsToDidTapHelpImage())
        delegate->didTapHelpImageOnCell(*this);
}
