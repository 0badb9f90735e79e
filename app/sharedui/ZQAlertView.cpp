/*
 * A full-screen dimmed view holding a white rounded card with the message, a thin line and one
 * confirm button. setup builds the subviews and then their constraints, so the card's height
 * follows the label and button stacked inside it. tapConfirm removes the whole view.
 */
#include "app/sharedui/ZQAlertView.h"

#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

using namespace host::ui;

// Starts at the screen's bounds. Callers may reset the frame, as the shared overlays do with the
// window bounds.
ZQAlertView::ZQAlertView(std::string message) : View(Screen::main().bounds()), m_alertMsg(std::move(message))
{
    setBackgroundColor(Color::black().withAlpha(0.3));
    setup();
}

std::shared_ptr<ZQAlertView> ZQAlertView::initWithMsg(std::string message)
{
    return std::make_shared<ZQAlertView>(std::move(message));
}

void ZQAlertView::setup()
{
    m_card = View::create();
    m_card->setBackgroundColor(Color::white());
    m_card->layer()->setCornerRadius(10);
    m_card->setClipsToBounds(true);
    addSubview(m_card);

    m_messageLabel = Label::create();
    m_messageLabel->setText(m_alertMsg);
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setFont(Font::boldSystem(18));
    m_card->addSubview(m_messageLabel);

    m_line = View::create();
    m_line->setBackgroundColor(Color::lightGray());
    m_card->addSubview(m_line);

    m_button = std::make_shared<Button>(ButtonType::Custom);
    ButtonCategory::setUpperTitle(*m_button, ZQLocalized("知道了"), ControlStates::Normal);
    m_button->setTitleColor(Color::blue(), ControlStates::Normal);
    m_button->setBackgroundColor(Color::white());
    // The handler captures a raw this, so the view must stay alive for as long as the button can
    // fire.
    m_button->addTarget(ControlEvent::TouchUpInside, [this](Control&) { tapConfirm(); });
    m_card->addSubview(m_button);

    makeConstraints(*m_card, [&](ConstraintMaker& make) {
        make.center().equalTo(this);
        make.width().equalTo(this).multipliedBy(0.8);
    });
    makeConstraints(*m_messageLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(m_card).offset(15);
        make.width().equalTo(m_card).multipliedBy(0.8);
        make.centerX().equalTo(m_card);
    });
    makeConstraints(*m_line, [&](ConstraintMaker& make) {
        make.left().right().equalTo(m_card);
        make.height().equalTo(0.5);
        make.top().equalTo(m_messageLabel->bottomAnchor()).offset(15);
    });
    makeConstraints(*m_button, [&](ConstraintMaker& make) {
        make.left().right().equalTo(m_card);
        make.height().equalTo(40);
        make.top().equalTo(m_line->bottomAnchor());
        make.bottom().equalTo(m_card);
    });
}

void ZQAlertView::tapConfirm()
{
    // The button is still delivering its touch: keep the notice for this turn.
    auto keep = sharedView();
    // The empty block exists only to hold keep until the queue runs it, after the superview has
    // let the view go.
    host::DispatchQueue::main().async([keep] {});
    removeFromSuperview();
}
