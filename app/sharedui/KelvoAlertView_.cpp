/*
 * Builds and presents the custom alert. Both constructors first make the dimmed full-screen
 * backdrop and the white rounded card. They then place the title, message and buttons from the top
 * down, size the card from what they placed and centre it. Every button gets a tag from 1000 up
 * and sends taps to btnClick, which passes tag minus 1000 to the block and then dismisses unless
 * told not to. showKelvoAlertView puts the alert in a new alert-level window, registers a step
 * that detaches it when the environment quiesces, and plays the chosen entry animation.
 */
#include "app/sharedui/KelvoAlertView_.h"

#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/LabelCategory.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/ui/Screen.h"

#include <algorithm>

using namespace host::ui;

namespace {

// buttons() keeps only button subviews tagged at or above this value; a button's index is its tag
// minus this value.
constexpr int kFirstTag = 1000;
// The height of the cancel/other row, which sits flush with the card's bottom.
constexpr double kRowHeight = 58.5;

// Keeps a measured message height within 60 to 120 points: a 20-point measurement becomes 60 and a
// 300-point one becomes 120.
double clampMessageHeight(double height) { return std::min(std::max(height, 60.0), 120.0); }

} // namespace

double KelvoAlertView_::cardWidth()
{
    double screen = Screen::main().width();
    // A 414-point screen gives 351.9; a 320-point screen is below 375 and gets a fixed 300.
    return screen >= 375 ? screen * 0.85 : 300;
}

// At the reference width of 375 sizes stay as given; at 414, 18 becomes 19.872.
double KelvoAlertView_::scaled(double size) { return size * Screen::main().width() / 375; }

void KelvoAlertView_::buildAlertAndCard()
{
    // The backdrop covers the whole screen, so its bounds centre is the screen's centre.
    setFrame(Screen::main().bounds());
    setBackgroundColor(Color::black().withAlpha(0.7));
    m_alertView = View::create();
    m_alertView->setBackgroundColor(Color::white());
    m_alertView->layer()->setCornerRadius(6);
    // Clipping keeps the buttons' square backgrounds inside the card's rounded corners.
    m_alertView->setClipsToBounds(true);
    m_alertView->setUserInteractionEnabled(true);
}

std::shared_ptr<Button> KelvoAlertView_::makeButton(const std::string& title)
{
    auto button = std::make_shared<Button>(ButtonType::Custom);
    ButtonCategory::setUpperTitle(*button, title, ControlStates::Normal);
    // The sender is passed on, so btnClick can read the tapped button's tag.
    button->addTarget(ControlEvent::TouchUpInside, [this](Control& sender) { btnClick(static_cast<Button&>(sender)); });
    return button;
}

KelvoAlertView_::KelvoAlertView_(std::optional<std::string> title, std::string message,
                                 std::optional<std::string> cancelBtnTitle, std::optional<std::string> otherBtnTitle,
                                 ClickIndexBlock clickIndexBlock)
{
    buildAlertAndCard();
    const double W = cardWidth();

    double titleBottom = 0;
    // With a title, titleBottom is 38 (20 + 18) and the message starts at 48; without one, it
    // starts at 10.
    if (title) {
        m_titleLab = Label::create({0, 20, W, 18});
        m_titleLab->setTextAlignment(TextAlignment::Center);
        m_titleLab->setTextColor(hexColor("333333"));
        m_titleLab->setFont(Font::named("PingFangSC-Medium", scaled(18)));
        m_titleLab->setText(*title);
        titleBottom = m_titleLab->frame().maxY();
    }

    m_messageLab = Label::create();
    m_messageLab->setBackgroundColor(Color::white());
    m_messageLab->setText(message);
    m_messageLab->setTextColor(hexColor("999999"));
    m_messageLab->setFont(Font::named("PingFangSC-Regular", scaled(14)));
    m_messageLab->setNumberOfLines(0);
    m_messageLab->setTextAlignment(TextAlignment::Center);
    m_messageLab->setLineBreakMode(LineBreakMode::TruncatingTail);
    LabelCategory::setCharacterSpace(*m_messageLab, 1);
    // Measured at the card width less 25-point margins on each side. The measurement also rewrites
    // the label's attributed text with the 1-point spacing set just above.
    double messageHeight = clampMessageHeight(LabelCategory::getLableRectWithMaxWidth(*m_messageLab, W - 50).height);
    m_messageLab->setFrame({25, (title ? titleBottom : 0) + 10, W - 50, messageHeight});

    // The card's height follows only the message: a 60-point message gives 176.5 and a 120-point
    // one gives 236.5.
    const double cardHeight = messageHeight + 116.5; // 18 + 58.5 + 40
    m_alertView->setFrame({0, 0, W, cardHeight});
    // Centred in the backdrop, which buildAlertAndCard already sized to the screen.
    m_alertView->setCenter(bounds().center());
    addSubview(m_alertView);
    if (m_titleLab)
        m_alertView->addSubview(m_titleLab);
    m_alertView->addSubview(m_messageLab);

    // Captures by reference; it is used only within this constructor.
    auto styleRowButton = [&](Button& button, const char* titleColor) {
        button.titleLabel()->setFont(Font::named("PingFangSC-Regular", scaled(18)));
        button.setTitleColor(hexColor(titleColor), ControlStates::Normal);
        button.setBackgroundImage(ColorfulImage::imageWithColor(Color::white()), ControlStates::Normal);
        button.setBackgroundImage(ColorfulImage::imageWithColor(hexColor("000000").withAlpha(0.1)),
                                  ControlStates::Highlighted);
    };
    if (cancelBtnTitle) {
        m_cancelBtn = makeButton(*cancelBtnTitle);
        styleRowButton(*m_cancelBtn, "454545");
        m_alertView->addSubview(m_cancelBtn);
    }
    if (otherBtnTitle) {
        m_otherBtn = makeButton(*otherBtnTitle);
        styleRowButton(*m_otherBtn, "5772FF");
        m_alertView->addSubview(m_otherBtn);
    }

    // The row fills the card's last 58.5 points: for a 176.5-point card, rowTop is 118.
    const double rowTop = cardHeight - kRowHeight;
    const bool both = m_cancelBtn && m_otherBtn;
    if (both) {
        m_cancelBtn->setFrame({0, rowTop, W / 2, kRowHeight});
        m_cancelBtn->setTag(kFirstTag);
        // The card's width is W, so this x is W/2 and the two halves meet exactly at the divider.
        m_otherBtn->setFrame({m_alertView->frame().width() - W / 2, rowTop, W / 2, kRowHeight});
        m_otherBtn->setTag(kFirstTag + 1);
    } else if (auto single = m_cancelBtn ? m_cancelBtn : m_otherBtn) {
        single->setFrame({0, rowTop, W, kRowHeight});
        single->setTag(kFirstTag);
    }

    // A half-point line just above the row separates it from the message.
    auto hairline = View::create({0, rowTop - 0.5, W, 0.5});
    hairline->setBackgroundColor(hexColor("000000").withAlpha(0.1));
    m_alertView->addSubview(hairline);
    if (both) {
        auto divider = View::create({W / 2, rowTop, 0.5, kRowHeight});
        divider->setBackgroundColor(hexColor("000000").withAlpha(0.1));
        m_alertView->addSubview(divider);
    }
    // Until this point m_clickBlock is empty, so the block only becomes active once the card is
    // fully built.
    m_clickBlock = std::move(clickIndexBlock);
}

KelvoAlertView_::KelvoAlertView_(std::optional<std::string> title, std::optional<std::string> message,
                                 std::vector<std::string> plainBtnTitles, ClickIndexBlock clickIndexBlock)
{
    buildAlertAndCard();
    const double W = cardWidth();

    double titleBottom = 0;
    if (title) {
        // Unlike the row variant, this title is inset 25 points and left-aligned.
        m_titleLab = Label::create({25, 20, W - 50, 18});
        m_titleLab->setTextAlignment(TextAlignment::Left);
        m_titleLab->setTextColor(hexColor("333333"));
        m_titleLab->setFont(Font::named("PingFangSC-Medium", scaled(18)));
        m_titleLab->setText(*title);
        titleBottom = m_titleLab->frame().maxY();
    }

    double messageBottom = 0;
    if (message) {
        m_messageLab = Label::create();
        m_messageLab->setBackgroundColor(Color::white());
        m_messageLab->setText(*message);
        m_messageLab->setTextColor(hexColor("333333"));
        m_messageLab->setFont(Font::named("PingFangSC-Regular", scaled(15)));
        m_messageLab->setNumberOfLines(0);
        m_messageLab->setTextAlignment(TextAlignment::Center);
        m_messageLab->setLineBreakMode(LineBreakMode::TruncatingTail);
        LabelCategory::setCharacterSpace(*m_messageLab, 2);
        double height = clampMessageHeight(LabelCategory::getLableRectWithMaxWidth(*m_messageLab, W - 50).height);
        m_messageLab->setFrame({25, titleBottom + 10, W - 50, height});
        messageBottom = m_messageLab->frame().maxY();
    }

    std::vector<std::shared_ptr<Button>> column;
    for (std::size_t i = 0; i < plainBtnTitles.size(); ++i) {
        auto button = makeButton(plainBtnTitles[i]);
        button->setTitleColor(hexColor("5772FF"), ControlStates::Normal);
        button->titleLabel()->setFont(Font::named("PingFangSC-Regular", scaled(14)));
        button->layer()->setCornerRadius(3);
        button->setClipsToBounds(true);
        button->layer()->setBorderWidth(1);
        button->layer()->setBorderColor(hexColor("5772FF"));
        button->setBackgroundImage(ColorfulImage::imageWithColor(hexColor("000000").withAlpha(0.1)),
                                   ControlStates::Highlighted);
        // Tags follow the order of the titles, so the block receives the index of the title in
        // plainBtnTitles.
        button->setTag(kFirstTag + static_cast<int>(i));
        // With a message, buttons start 10 points below it and are 60 apart (40 tall plus a 20
        // gap); without one, they start 30 below the title and are 70 apart. A message bottom of
        // 108 puts the third button at y 238.
        double y = message ? messageBottom + 10 + 60.0 * static_cast<double>(i)
                           : titleBottom + 30 + 70.0 * static_cast<double>(i);
        button->setFrame({25, y, W - 50, 40});
        column.push_back(button);
    }

    // The card ends 20 points below the last button, or 20 below the message when there are no
    // buttons, which is 20 if there is no message either.
    double cardHeight = column.empty() ? messageBottom + 20 : column.back()->frame().maxY() + 20;
    m_alertView->setFrame({0, 0, W, cardHeight});
    m_alertView->setCenter(bounds().center());
    for (auto& button : column)
        m_alertView->addSubview(button);
    addSubview(m_alertView);
    if (m_titleLab)
        m_alertView->addSubview(m_titleLab);
    if (m_messageLab)
        m_alertView->addSubview(m_messageLab);
    m_clickBlock = std::move(clickIndexBlock);
}

std::shared_ptr<KelvoAlertView_> KelvoAlertView_::initWithTitle(std::optional<std::string> title, std::string message,
                                                                std::optional<std::string> cancelBtnTitle,
                                                                std::optional<std::string> otherBtnTitle,
                                                                ClickIndexBlock clickIndexBlock)
{
    return std::make_shared<KelvoAlertView_>(std::move(title), std::move(message), std::move(cancelBtnTitle),
                                             std::move(otherBtnTitle), std::move(clickIndexBlock));
}

std::shared_ptr<KelvoAlertView_> KelvoAlertView_::initWithTitle(std::optional<std::string> title,
                                                                std::optional<std::string> message,
                                                                std::vector<std::string> plainBtnTitles,
                                                                ClickIndexBlock clickIndexBlock)
{
    return std::make_shared<KelvoAlertView_>(std::move(title), std::move(message), std::move(plainBtnTitles),
                                             std::move(clickIndexBlock));
}

std::vector<Button*> KelvoAlertView_::buttons() const
{
    std::vector<Button*> out;
    // Only Button subviews tagged 1000 or more count. Sorting by tag gives index order whatever
    // order the subviews were added in.
    for (auto& sub : m_alertView->subviews())
        if (auto* button = dynamic_cast<Button*>(sub.get()); button && button->tag() >= kFirstTag)
            out.push_back(button);
    std::sort(out.begin(), out.end(), [](Button* a, Button* b) { return a->tag() < b->tag(); });
    return out;
}

void KelvoAlertView_::setCancelBtnColorHex(std::string hexText)
{
    // The hex is stored even when there is no cancel button; only an existing cancel button is
    // recoloured.
    m_cancelBtnColorHex = std::move(hexText);
    if (m_cancelBtn)
        m_cancelBtn->setTitleColor(hexColor(m_cancelBtnColorHex), ControlStates::Normal);
}

void KelvoAlertView_::showKelvoAlertView()
{
    // A new window is made on each call; assigning it releases any window left from an earlier
    // showing.
    m_alertWindow = std::make_shared<Window>(Screen::main().bounds());
    m_alertWindow->setWindowLevel(WindowLevel::Alert);
    m_alertWindow->makeKeyAndVisible();
    m_alertWindow->addSubview(sharedView());
    // The window and the alert hold each other until a tap dismisses it; an alert still shown when
    // the environment ends leaves its window then, so neither outlives the application.
    std::weak_ptr<View> weak = sharedView();
    host::AppEnvironment::current().addQuiesceStep(weak, [weak] {
        if (auto self = std::static_pointer_cast<KelvoAlertView_>(weak.lock())) {
            self->removeFromSuperview();
            self->m_alertWindow.reset();
        }
    });
    // Runs after the alert is in the window, so the card's start position is set against its final
    // bounds.
    setShowAnimation();
}

void KelvoAlertView_::dismissAlertView()
{
    // The button whose action got here is still delivering its touch: the alert (and so the button)
    // must outlive this turn even when the window held the last reference.
    auto keep = sharedView();
    host::DispatchQueue::main().async([keep] {});
    removeFromSuperview();
    if (m_alertWindow) {
        m_alertWindow->resignKeyWindow();
        // An emptied window must not keep taking touches while someone still holds the alert.
        m_alertWindow->setHidden(true);
    }
}

void KelvoAlertView_::btnClick(Button& button)
{
    // Holds the alert for the whole call, so the block and the dismissal run on a live alert even
    // if the block drops the last outside reference.
    auto keep = sharedView();
    if (m_clickBlock)
        m_clickBlock(button.tag() - kFirstTag);
    // With dontDissmiss set, the alert stays up after the block runs, and dismissAlertView has to
    // be called to remove it.
    if (!m_dontDissmiss)
        dismissAlertView();
}

void KelvoAlertView_::setShowAnimation()
{
    // A copy of the pointer, so every animation closure keeps the card alive after this method
    // returns.
    auto card = m_alertView;
    const Point centre = bounds().center();
    switch (m_animationStyle) {
    case 0: {
        // The pop starts from zero scale and grows to 1.2 over 0.23 s. It then shrinks to 0.9 and
        // settles at identity, and each of those later steps waits 0.02 s.
        View::performWithoutAnimation([&] { card->setTransform(AffineTransform::scale(0, 0)); });
        View::animate(0.23, [card] { card->setTransform(AffineTransform::scale(1.2, 1.2)); }, [card](bool) {
            View::animate(0.09, 0.02, {}, [card] { card->setTransform(AffineTransform::scale(0.9, 0.9)); },
                          [card](bool) {
                              View::animate(0.05, 0.02, {},
                                            [card] { card->setTransform(AffineTransform::identity()); });
                          });
        });
        break;
    }
    case 1:
    case 2: {
        View::performWithoutAnimation([&] {
            // Style 1 centres the card one card width left of the screen's edge, fully off screen.
            // Style 2 centres it one card height above the top. Both then spring back to the
            // centre.
            if (m_animationStyle == 1)
                card->setCenter({-cardWidth(), centre.y});
            else
                card->setCenter({centre.x, -card->frame().height()});
        });
        AnimationOptions options;
        options.curve = TimingFunction::Name::EaseIn;
        View::animateWithSpring(0.8, 0, 0.5, 1.0, options, [card, centre] { card->setCenter(centre); });
        break;
    }
    // Any other style leaves the card centred where the constructor put it, with no animation.
    default:
        break;
    }
}
