/*
 * Lays out a dimmed overlay holding an icon and a white 280-point card with a title, a message and
 * two buttons, each created lazily on first access. The constructor calls the icon and card
 * getters, and the card getter creates the labels and buttons, so every subview exists before text
 * is set. layoutSubviews positions all parts from the bounds and the message flag on each pass. A
 * button tap runs the owner's block, then detaches the view from its superview.
 */
#include "app/sharedui/GeneralAlertView.h"

#include "app/core/LocalizedText.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/DispatchQueue.h"

using namespace host::ui;

GeneralAlertView::GeneralAlertView(const Rect& frame, std::optional<std::string> title,
                                   std::optional<std::string> message, ImagePtr image)
    : View(frame)
{
    setBackgroundColor(Color::black().withAlpha(0.8));
    addSubview(iconImageView());
    addSubview(contactView());
    if (title)
        titleLabel()->setText(*title);
    // Only a present but empty message clears the flag, so a missing message still reserves the
    // message row.
    m_hasMessage = !(message && message->empty());
    messageLabel()->setText(message.value_or(""));
    iconImageView()->setImage(std::move(image));
}

std::shared_ptr<GeneralAlertView> GeneralAlertView::initWithFrame(const Rect& frame, std::optional<std::string> title,
                                                                  std::optional<std::string> message, ImagePtr image)
{
    return std::make_shared<GeneralAlertView>(frame, std::move(title), std::move(message), std::move(image));
}

const std::shared_ptr<View>& GeneralAlertView::contactView()
{
    // Creating the card also creates and adds its four children, so the first call builds the
    // whole card.
    if (!m_contactView) {
        m_contactView = View::create();
        m_contactView->setBackgroundColor(Color::white());
        m_contactView->setClipsToBounds(true);
        m_contactView->layer()->setCornerRadius(5);
        m_contactView->setAlpha(0.95);
        m_contactView->addSubview(titleLabel());
        m_contactView->addSubview(messageLabel());
        m_contactView->addSubview(cancleButton());
        m_contactView->addSubview(sureButton());
    }
    return m_contactView;
}

const std::shared_ptr<Label>& GeneralAlertView::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = Label::create();
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setFont(Font::system(15));
        m_titleLabel->setNumberOfLines(0);
        m_titleLabel->setTextColor(Color::fromRgb255(51, 51, 51));
    }
    return m_titleLabel;
}

const std::shared_ptr<Label>& GeneralAlertView::messageLabel()
{
    if (!m_messageLabel) {
        m_messageLabel = Label::create();
        m_messageLabel->setTextAlignment(TextAlignment::Center);
        m_messageLabel->setNumberOfLines(0);
        m_messageLabel->setFont(Font::system(14));
        m_messageLabel->setTextColor(Color::fromRgb255(117, 117, 117));
    }
    return m_messageLabel;
}

namespace {

std::shared_ptr<Button> makeAlertButton(const char* source)
{
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setBackgroundColor(Color::white());
    button->titleLabel()->setFont(Font::system(16));
    button->setTitleColor(Color::fromRgb255(74, 144, 226), ControlStates::Normal);
    // The title is localized first, then upper-cased when the interface is English or Arabic.
    ButtonCategory::setUpperTitle(*button, ZQLocalized(source), ControlStates::Normal);
    return button;
}

} // namespace

const std::shared_ptr<Button>& GeneralAlertView::cancleButton()
{
    if (!m_cancleButton) {
        m_cancleButton = makeAlertButton(localizableText("取消"));
        // A tap runs the owner's cancel block, then removes the view.
        m_cancleButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) { cancleButtonClick(); });
    }
    return m_cancleButton;
}

const std::shared_ptr<Button>& GeneralAlertView::sureButton()
{
    if (!m_sureButton) {
        m_sureButton = makeAlertButton(localizableText("确认"));
        m_sureButton->addTarget(ControlEvent::TouchUpInside, [this](Control&) { sureButtonClick(); });
    }
    return m_sureButton;
}

const std::shared_ptr<ImageView>& GeneralAlertView::iconImageView()
{
    if (!m_iconImageView)
        m_iconImageView = ImageView::create();
    return m_iconImageView;
}

void GeneralAlertView::layoutSubviews()
{
    View::layoutSubviews();
    const Rect b = bounds();
    // With a message, the card is 12 points taller to fit the message row under the title.
    const double cardHeight = m_hasMessage ? 142 : 130;
    // The card is centred: in a 375 x 667 view with a message it spans x 47.5 to 327.5 and y 262.5
    // to 404.5.
    Rect card{b.midX() - 140, b.midY() - cardHeight / 2, 280, cardHeight};
    contactView()->setFrame(card);

    Size icon = iconImageView()->intrinsicContentSize();
    // A negative intrinsic size is treated as zero, so the icon frame never gets a negative width
    // or height.
    if (icon.width < 0 || icon.height < 0)
        icon = {0, 0};
    // The icon is centred horizontally, with its bottom 30 points below the card's top, so it
    // overlaps the card's upper edge.
    iconImageView()->setFrame({b.midX() - icon.width / 2, card.y() + 30 - icon.height, icon.width, icon.height});

    if (m_hasMessage) {
        // These frames are in the card's coordinates: the 265-wide title is inset 7.5 points, and
        // the message starts 6 points below it, at y 53.
        titleLabel()->setFrame({(280 - 265) / 2.0, 23, 265, 24});
        messageLabel()->setFrame({0, titleLabel()->frame().maxY() + 6, 280, 24});
    } else {
        // Without a message, the title gets a 75-point-tall box above the buttons.
        titleLabel()->setFrame({(280 - 265) / 2.0, 10, 265, 75});
    }
    // The two buttons split the card's bottom 40 points into equal 140-point halves.
    cancleButton()->setFrame({0, cardHeight - 40, 140, 40});
    sureButton()->setFrame({140, cardHeight - 40, 140, 40});
}

void GeneralAlertView::removeAfterTap()
{
    // The tapped button is still delivering its touch: keep the view (and its buttons) for this turn.
    auto keep = sharedView();
    host::DispatchQueue::main().async([keep] {});
    removeFromSuperview();
}

void GeneralAlertView::cancleButtonClick()
{
    // The block runs before removal, so it can still read the view's labels.
    if (cancleButtonClickBlock)
        cancleButtonClickBlock();
    removeAfterTap();
}

void GeneralAlertView::sureButtonClick()
{
    if (sureButtonClickBlock)
        sureButtonClickBlock();
    removeAfterTap();
}
