/*
 * Builds, lays out and animates the card alert. The factories only store texts and the handler.
 * alert() sizes the view to the delegate's window, has setupSubviews lay out the backdrop, card,
 * title, message and buttons, and springs the card in from 1.5x. A tap goes through buttonTapped,
 * which answers once and calls dissmis; alert(seconds) adds a countdown whose end also calls
 * dissmis. The backdrop and card are held strongly and the rest weakly, and m_answered and
 * m_closing keep the answer and the close from running twice.
 */
#include "app/baselib/KelvoAlertView.h"

#include "app/baselib/KelvoColorCategory.h"
#include "app/core/Util.h"
#include "host/foundation/Log.h"
#include "host/graphics/TextLayout.h"
#include "host/ui/Application.h"
#include "host/ui/ApplicationDelegate.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/Screen.h"
#include "host/ui/TextView.h"
#include "host/ui/Window.h"

#include <algorithm>
#include <cmath>

using namespace host::ui;

namespace {
constexpr double kCardInset = 65;        // the card is the view's width less this
constexpr double kCardRaise = 30;        // its centre sits this far above the view's
// This is a height floor against the card's width. For example, a card 310 wide is at least about
// 212.6 tall.
constexpr double kMinHeightRatio = 24.0 / 35.0;
constexpr double kSide = 16;
constexpr double kTitleTop = 41;
constexpr double kMessageGap = 15;
constexpr double kButtonsGap = 35;
constexpr double kButtonHeight = 60;
constexpr double kTextViewRoom = 400;   // the screen's height less this is the most a label may take

Color hex(std::uint64_t value) { return KelvoColorCategory::colorWithHex(value); }
} // namespace

KelvoAlertView::KelvoAlertView() = default;
KelvoAlertView::~KelvoAlertView() = default;

std::shared_ptr<KelvoAlertView> KelvoAlertView::alertWithTitle(std::optional<std::string> title,
                                                               std::optional<std::string> content,
                                                               std::optional<std::string> cancelTitle,
                                                               std::optional<std::string> confirmTitle, ActionHandle handle)
{
    // This only stores the values; nothing is built or laid out until alert() calls setupSubviews.
    auto view = std::make_shared<KelvoAlertView>();
    view->setAlertTitleStr(std::move(title));
    view->setAlertContentStr(std::move(content));
    view->setCancelTitleStr(std::move(cancelTitle));
    view->setConfirmTitleStr(std::move(confirmTitle));
    view->setActionHandle(std::move(handle));
    return view;
}

std::shared_ptr<KelvoAlertView> KelvoAlertView::alertWithContent(std::optional<std::string> content,
                                                                 std::optional<std::string> cancelTitle,
                                                                 std::optional<std::string> confirmTitle, ActionHandle handle)
{
    return alertWithTitle(std::nullopt, std::move(content), std::move(cancelTitle), std::move(confirmTitle),
                          std::move(handle));
}

// With no cancel title the alert gets a single full-width confirm button.
std::shared_ptr<KelvoAlertView> KelvoAlertView::alertWithContent(std::optional<std::string> content,
                                                                 std::optional<std::string> confirmTitle, ActionHandle handle)
{
    return alertWithTitle(std::nullopt, std::move(content), std::nullopt, std::move(confirmTitle), std::move(handle));
}

const std::shared_ptr<View>& KelvoAlertView::bgView()
{
    // Made on first use and kept strongly, so every later call returns the same backdrop.
    if (!m_bgView) {
        m_bgView = std::make_shared<View>();
        m_bgView->setBackgroundColor(Color::black());
        m_bgView->setAlpha(0.4);
    }
    return m_bgView;
}

const std::shared_ptr<View>& KelvoAlertView::contentView()
{
    if (!m_contentView) {
        m_contentView = std::make_shared<View>();
        m_contentView->setBackgroundColor(Color::white());
        m_contentView->layer()->setCornerRadius(4);
        m_contentView->setClipsToBounds(true);
    }
    return m_contentView;
}

std::shared_ptr<Label> KelvoAlertView::alertTitle()
{
    // Only a weak reference is kept, so the card's subview list owns the label. When the card has
    // let it go, a fresh one with the same styling is made.
    auto label = m_alertTitle.lock();
    if (!label) {
        label = std::make_shared<Label>();
        label->setFont(Font::boldSystem(18));
        label->setTextColor(hex(0x333333));
        label->setTextAlignment(TextAlignment::Center);
        label->setNumberOfLines(1);
        m_alertTitle = label;
    }
    return label;
}

std::shared_ptr<Label> KelvoAlertView::alertContent()
{
    auto label = m_alertContent.lock();
    if (!label) {
        label = std::make_shared<Label>();
        label->setFont(Font::system(14));
        label->setTextColor(hex(0x333333));
        label->setTextAlignment(TextAlignment::Center);
        // Zero lines lets the message wrap onto as many lines as it needs.
        label->setNumberOfLines(0);
        m_alertContent = label;
    }
    return label;
}

std::shared_ptr<TextView> KelvoAlertView::alertContentTextView()
{
    auto view = m_alertContentTextView.lock();
    if (!view) {
        view = std::make_shared<TextView>();
        view->setFont(Font::system(15));
        view->setTextColor(hex(0x333333));
        view->setShowsVerticalScrollIndicator(true);
        view->setEditable(false);
        m_alertContentTextView = view;
    }
    return view;
}

std::shared_ptr<Button> KelvoAlertView::confirm()
{
    auto button = m_confirm.lock();
    if (!button) {
        // The tag matches the index the handler receives for confirm.
        button = std::make_shared<Button>(ButtonType::Custom);
        button->setTag(1);
        button->setTitleColor(hex(0x597DFF));
        button->titleLabel()->setFont(Font::system(18));
        // The target holds the alert weakly, so the button, which the card owns, does not keep its
        // alert alive.
        std::weak_ptr<View> weak = sharedView();
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = std::static_pointer_cast<KelvoAlertView>(weak.lock()))
                self->buttonTapped(1);
        });
        m_confirm = button;
    }
    return button;
}

std::shared_ptr<Button> KelvoAlertView::cancel()
{
    auto button = m_cancel.lock();
    if (!button) {
        button = std::make_shared<Button>(ButtonType::Custom);
        // Tag 0 is the index the handler receives for cancel.
        button->setTag(0);
        button->setTitleColor(hex(0xF94646));
        button->titleLabel()->setFont(Font::system(18));
        std::weak_ptr<View> weak = sharedView();
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
            if (auto self = std::static_pointer_cast<KelvoAlertView>(weak.lock()))
                self->buttonTapped(0);
        });
        m_cancel = button;
    }
    return button;
}

host::ui::AttributedString KelvoAlertView::htmlToAttributeString(std::string_view text)
{
    // The same reading as the utility facility's: HTML only with a body, div or paragraph, then the
    // system font of size 17 throughout.
    return Util::htmlToAttributeString(text);
}

void KelvoAlertView::setupSubviews()
{
    setBackgroundColor(Color::clear());
    const Rect b = bounds();
    auto& dim = bgView();
    addSubview(dim);
    dim->setFrame(b);
    auto& card = contentView();
    addSubview(card);

    // This is one device pixel in points. A scale of zero or less is read as 1, so the division
    // always has a positive divisor.
    const double pixel = 1.0 / (Screen::main().scale() > 0 ? Screen::main().scale() : 1.0);
    // For example, a view 375 wide gives a card 310 wide and a text width of 278.
    const double width = b.width() - kCardInset;
    const double inner = std::max(0.0, width - 2 * kSide);

    auto title = alertTitle();
    card->addSubview(title);
    title->setText(m_alertTitleStr.value_or(""));
    // An empty title takes no height, so the message then starts at 41 + 0 + 15 = 56.
    const double titleHeight = title->text().empty() ? 0 : title->sizeThatFits({inner, 1e9}).height;
    title->setFrame({kSide, kTitleTop, inner, titleHeight});
    const double messageTop = kTitleTop + titleHeight + kMessageGap;

    // The message is measured at the screen's width less the inset, in the label's font.
    const std::string message = m_alertContentStr.value_or("");
    const double measured =
        message.empty() ? 0 : TextLayout::size(message, Font::system(14), Screen::main().width() - kCardInset, 0).height;
    // For example, on a screen 812 tall the label may take up to 412. A taller message goes into
    // the text view, which is fixed at 412.
    const double limit = Screen::main().height() - kTextViewRoom;
    double messageBottom = messageTop;
    // The choice is kept for showsTextView. The text view reads the message as HTML, while the
    // label shows it as plain text.
    m_usesTextView = measured > limit;
    if (m_usesTextView) {
        auto textView = alertContentTextView();
        card->addSubview(textView);
        textView->setAttributedText(htmlToAttributeString(message));
        textView->setFrame({kSide, messageTop, inner, limit});
        messageBottom = messageTop + limit;
    } else {
        auto label = alertContent();
        card->addSubview(label);
        label->setText(message);
        const double height = message.empty() ? 0 : label->sizeThatFits({inner, 1e9}).height;
        label->setFrame({kSide, messageTop, inner, height});
        messageBottom = messageTop + height;
    }

    // The card ends with the buttons and is never lower than 24/35 of its width; any height beyond
    // its content goes between the message and the separator.
    const double height = std::max(messageBottom + kButtonsGap + pixel + kButtonHeight, width * kMinHeightRatio);
    card->setBounds({0, 0, width, height});
    card->setCenter({b.midX(), b.midY() - kCardRaise});

    // This hairline spans the card's whole width just above the button row.
    auto line = std::make_shared<View>(Rect{0, height - kButtonHeight - pixel, width, pixel});
    line->setBackgroundColor(hex(0xE6E6E6));
    card->addSubview(line);

    // Any cancel title, even an empty one, gives two buttons. The confirm title may be absent.
    const bool twoButtons = m_cancelTitleStr.has_value();
    auto ok = confirm();
    card->addSubview(ok);
    // Confirm takes the right half, or the full width when alone. The divider sits one pixel to
    // its left, and cancel fills from the card's left edge up to the divider.
    const double confirmWidth = width * (twoButtons ? 0.5 : 1.0);
    ok->setFrame({width - confirmWidth, height - kButtonHeight, confirmWidth, kButtonHeight});
    ok->setTitle(m_confirmTitleStr);
    if (twoButtons) {
        auto divider = std::make_shared<View>(Rect{width - confirmWidth - pixel, height - kButtonHeight, pixel, kButtonHeight});
        divider->setBackgroundColor(hex(0xE6E6E6));
        card->addSubview(divider);
        auto no = cancel();
        card->addSubview(no);
        no->setFrame({0, height - kButtonHeight, divider->frame().x(), kButtonHeight});
        no->setTitle(m_cancelTitleStr);
    }
    layoutIfNeeded();
}

void KelvoAlertView::alert()
{
    // The window is checked before anything is laid out, so an alert with nowhere to go is left
    // untouched.
    auto delegate = Application::shared().delegate();
    const std::shared_ptr<Window> window = delegate ? delegate->window() : nullptr;
    if (!window) {
        LOG_WARN("KelvoAlertView: the application delegate has no window, the alert is not shown");
        return;
    }
    setFrame(window->bounds());
    setupSubviews();
    window->addSubview(sharedView());
    auto& card = contentView();
    // The start state is set without animation, so the spring runs from 1.5x and transparent to
    // identity and opaque.
    View::performWithoutAnimation([&] {
        card->setTransform(AffineTransform::scale(1.5, 1.5));
        card->setAlpha(0);
    });
    View::animateWithSpring(kShowDuration, 0, 0.4, 0.5, AnimationOptions{}, [card] {
        card->setTransform(AffineTransform::identity());
        card->setAlpha(1);
    });
}

void KelvoAlertView::alert(double seconds)
{
    alert();
    auto ok = confirm();
    // The title is read once, so each tick shows it with the remaining count appended in
    // parentheses, for example "OK(3)".
    const std::string title = ok->title().value_or("");
    ok->setUserInteractionEnabled(false);
    // The fraction is dropped, so 2.9 seconds becomes 2.
    m_countdown = KelvoCountDownSignal::kelvo_signalForCountDownTime(static_cast<std::int64_t>(std::trunc(seconds)), 1);
    std::weak_ptr<View> weak = sharedView();
    // Both callbacks hold the alert weakly. The subscription is disposed when the close animation
    // completes.
    m_countdownSubscription = m_countdown->subscribe(
        [weak, title](std::int64_t n) {
            if (auto self = std::static_pointer_cast<KelvoAlertView>(weak.lock()))
                self->confirm()->setTitle(title + "(" + std::to_string(n) + ")");
        },
        [weak] {
            if (auto self = std::static_pointer_cast<KelvoAlertView>(weak.lock())) {
                // At the end the confirm button takes touches again unless a tap has already
                // answered. The card then closes without calling the handler.
                self->confirm()->setUserInteractionEnabled(!self->m_answered);
                self->dissmis();
            }
        });
}

void KelvoAlertView::buttonTapped(long index)
{
    // Each button answers once: a second tap while the card shrinks away would call the handler again.
    if (m_answered)
        return;
    // The flag is set before the handler runs, so a tap that arrives during the handler is ignored
    // as well.
    m_answered = true;
    if (auto ok = m_confirm.lock())
        ok->setUserInteractionEnabled(false);
    if (auto no = m_cancel.lock())
        no->setUserInteractionEnabled(false);
    if (m_actionHandle)
        m_actionHandle(index);
    dissmis();
}

void KelvoAlertView::dissmis()
{
    // This makes a second close do nothing, for example a countdown ending after a tap has already
    // started the close.
    if (m_closing)
        return;
    m_closing = true;
    auto& card = contentView();
    std::weak_ptr<View> weak = sharedView();
    View::animate(
        kCloseDuration,
        [card] {
            card->setTransform(AffineTransform::scale(0.1, 0.1));
            card->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = std::static_pointer_cast<KelvoAlertView>(weak.lock())) {
                // The countdown callbacks are ended before the view leaves its window.
                self->m_countdownSubscription.dispose();
                self->removeFromSuperview();
            }
        });
}
