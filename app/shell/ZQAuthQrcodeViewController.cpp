/*
 * Shows an authorisation QR code and waits for it to be scanned. viewDidLoad takes the code data
 * (from the opener, else from the version information), starts a repeating timer and builds a
 * scroll page of two cards, the second with a download link. Each tick sends one check for the
 * current token while the state is Polling. checkPassport then moves to Authorised (success view,
 * stored flag, notification, timer stopped) or to Paused (timer paused, refresh veil shown). The
 * veil's button runs refreshQrCode, whose reply goes to updateQrcode, which either redraws the
 * code and resumes polling or pauses again.
 */
#include "app/shell/ZQAuthQrcodeViewController.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/core/ZQVersionInfoModel.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/request/ZQCheckQrCodeApi.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/HUDCategory.h"
#include "app/sharedui/ViewControllerCategory.h"
#include "app/shell/ShellNotifications.h"
#include "app/shell/StartupFailureScreen.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/graphics/Font.h"
#include "host/ui/Application.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/GradientLayer.h"
#include "host/ui/HUD.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

using namespace host::ui;

namespace {

// Seconds between checks. The timer repeats, and initTimer brings its first tick forward.
constexpr double kPollInterval = 2.0;
// What a reply that did not authorise counts as when the server said 200 without "data".
constexpr std::int64_t kNotAuthorisedCode = -1;

// A centred label with no frame yet. Callers size and place it with placeCentred or sizeThatFits.
std::shared_ptr<Label> makeLabel(const std::string& text, Font font, std::string_view color)
{
    auto label = Label::create();
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(hexColor(color));
    label->setTextAlignment(TextAlignment::Center);
    return label;
}

// A label of its own height, centred in width on a box of the given width.
double placeCentred(Label& label, double width, double y)
{
    // A height bound of 10000 leaves the text its own height. The function returns the y just
    // under the label for the next item. For example, a 100-wide text on a 345 box lands at x
    // 122.5.
    Size size = label.sizeThatFits({width, 10000});
    label.setFrame({{(width - size.width) / 2, y}, size});
    return y + size.height;
}

std::shared_ptr<View> separator(double width, double y)
{
    auto line = View::create();
    line->setBackgroundColor(hexColor("#f1f1f1"));
    // A one-point line across the whole box. Callers count this 1 in the y of whatever follows.
    line->setFrame({{0, y}, {width, 1}});
    return line;
}

} // namespace

ZQAuthQrcodeViewController::ZQAuthQrcodeViewController() { setClassName("ZQAuthQrcodeViewController"); }

ZQAuthQrcodeViewController::~ZQAuthQrcodeViewController() = default;

std::weak_ptr<ZQAuthQrcodeViewController> ZQAuthQrcodeViewController::weakSelf()
{
    // A weak reference to the shared pointer this screen lives in. Every timer, button and request
    // callback here captures it, so none of them keeps the screen alive.
    return sharedAs<ZQAuthQrcodeViewController>();
}

std::string ZQAuthQrcodeViewController::assistantDownloadUrl()
{
    // A configured, non-empty value wins. A missing or empty value falls back to the built-in
    // address.
    auto configured = Util::stringValueForKey("ZQAssistantDownloadUrl");
    if (configured && !configured->empty())
        return *configured;
    return std::string(kDefaultAssistantDownloadUrl);
}

double ZQAuthQrcodeViewController::getStatusBarHeight()
{
    return Application::shared().statusBarFrame().size.height;
}

void ZQAuthQrcodeViewController::viewDidLoad()
{
    ZQBaseViewController::viewDidLoad();
    // The version information's code, unless the opener gave one.
    if (m_authData.empty())
        if (auto info = DataManager::sharedInstance().getVersionInfoModel(); info && info->authorization_qr_code().is_object())
            m_authData = info->authorization_qr_code();
    // The timer is created before the page is built.
    initTimer();
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);

    auto& root = *view();
    auto gradient = GradientLayer::create();
    gradient->setColors({hexColor("0x535bf5"), hexColor("0x6997FF")});
    gradient->setStartPoint({0.5, 0});
    gradient->setEndPoint({0.5, 1});
    gradient->setFrame(root.bounds());
    // The gradient is placed just under the bar's layer, so the bar, made clear below, shows it
    // through.
    root.layer()->insertSublayerBelow(gradient, navView()->layer().get());

    navView()->setBackgroundColor(Color::clear());
    navSeptaorLine()->setHidden(true);
    leftBtn()->setHidden(true);
    navTitleLabel()->setText("");
    navTitleLabel()->setTextColor(Color::white());
    rightBtn()->setImage(ColorfulImage::kvbBundleImageNamed("nav_more"), ControlStates::Normal);
    rightBtn()->setImageEdgeInsets({0, 40, 0, 0});
    root.setBackgroundColor(hexColor("FAFAFA"));

    buildPage();
    std::weak_ptr<ZQAuthQrcodeViewController> weak = weakSelf();
    // The more button opens the shared menu, and the choice comes back through popupMenuDidSelect.
    rightBtn()->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->showMoreMenu();
    });
}

void ZQAuthQrcodeViewController::viewDidAppear(bool animated)
{
    ZQBaseViewController::viewDidAppear(animated);
    // Only the flow leaves this screen.
    ViewControllerCategory::setSwipeBackEnabled(*this, false);
}

void ZQAuthQrcodeViewController::viewWillDisappear(bool animated)
{
    ZQBaseViewController::viewWillDisappear(animated);
    // Swipe-back is re-enabled whenever the screen starts to leave, including when a menu screen
    // covers it. viewDidAppear turns it off again on return.
    ViewControllerCategory::setSwipeBackEnabled(*this, true);
}

void ZQAuthQrcodeViewController::viewDidDisappear(bool animated)
{
    ZQBaseViewController::viewDidDisappear(animated);
    // Covered by the menu's screens it goes on polling; out of its stack (popped, or the stack
    // replaced by a new start screen) it stops.
    if (!navigationController())
        stopTimer();
}

// ---- polling ----

void ZQAuthQrcodeViewController::initTimer()
{
    std::weak_ptr<ZQAuthQrcodeViewController> weak = weakSelf();
    m_timer = host::Timer::scheduled(host::Seconds(kPollInterval), true, [weak](host::Timer&) {
        if (auto self = weak.lock())
            self->timerHandler();
    });
    // The first tick on the first pass of the run loop.
    m_timer->setFireDate(host::Seconds(0));
}

void ZQAuthQrcodeViewController::stopTimer()
{
    // The timer is invalidated and dropped. Later pause or fire-date calls then find null and are
    // skipped, and a second stop does nothing.
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void ZQAuthQrcodeViewController::timerHandler()
{
    // No object, or an empty one, means there is no token to check. The tick is skipped without
    // touching the state.
    if (!m_authData.is_object() || m_authData.empty())
        return;
    // A slow server gets no second check on top of the first.
    if (m_checkInFlight || m_state != State::Polling)
        return;
    // A missing or non-string token becomes an empty string and is still sent.
    const auto& tokenValue = m_authData.contains("token") ? m_authData["token"] : nlohmann::json();
    std::string token = tokenValue.is_string() ? tokenValue.get<std::string>() : "";
    auto api = ZQCheckQrCodeApi::initWithToken(token);
    // The flag is set before the request starts and cleared by counts in either callback, so at
    // most one check is outstanding at a time.
    m_checkInFlight = true;
    std::weak_ptr<ZQAuthQrcodeViewController> weak = weakSelf();
    // Both callbacks share counts. It clears the in-flight flag, then lets a reply through only
    // while polling and only if m_authData still holds the token this request was sent with.
    // Example: a check for token A that replies after a refresh has put B in place and polling has
    // resumed gives false.
    auto counts = [weak, token](const std::shared_ptr<ZQAuthQrcodeViewController>& self) {
        self->m_checkInFlight = false;
        // A reply after a pause, after success or for a replaced token changes nothing.
        if (self->m_state != State::Polling)
            return false;
        const auto& current = self->m_authData.contains("token") ? self->m_authData["token"] : nlohmann::json();
        return (current.is_string() ? current.get<std::string>() : std::string()) == token;
    };
    api->start(
        [weak, api, counts](VeltraBaseApi&) {
            auto self = weak.lock();
            if (!self || !counts(self))
                return;
            // When saveResult fails, status 200 counts as not authorised and any other status is
            // passed on unchanged. When the result is saved but not authorised, nothing happens
            // and the next tick checks again. Only the authorised branch passes 200.
            const bool saved = api->saveResult();
            if (!saved) {
                const auto code = api->responseCode();
                self->checkPassport(code == 200 ? kNotAuthorisedCode : code);
            } else if (api->isAuthorized()) {
                self->checkPassport(200);
            }
        },
        [weak, api, counts](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self || !counts(self))
                return;
            // On a failed request, 200 is again mapped to the not-authorised code, so only the
            // success path can authorise. The error text is shown as well.
            auto code = static_cast<std::int64_t>(request.responseStatusCode());
            self->checkPassport(code == 200 ? kNotAuthorisedCode : code);
            HUD::showErrorWithStatus(request.errorDescription());
        });
}

void ZQAuthQrcodeViewController::checkPassport(std::int64_t code)
{
    // 200 is the only success. Every other code, including the -1 used above, pauses.
    if (code == 200) {
        m_state = State::Authorised;
        completeView()->setHidden(false);
        m_qrCodeImgView->setHidden(true);
        // The flag is stored before the notification is posted, so anything that runs on the
        // notification can already read it.
        Util::saveForKeyWithBoolValue(ZQAuthorizedKey, true);
        // This is one of the notifications the start screen observes to resume its start-up chain.
        host::NotificationCenter::defaultCenter().post(std::string(ZQReloadDataFirstReq));
        stopTimer();
        return;
    }
    m_state = State::Paused;
    // Pausing keeps the timer, which updateQrcode restarts by moving its fire date. stopTimer
    // would drop it.
    if (m_timer)
        m_timer->pause();
    refreshView()->setHidden(false);
}

// ---- refresh ----

void ZQAuthQrcodeViewController::refreshQrCode()
{
    // Ignored while a refresh is already out or once authorised; from Polling or Paused it starts
    // one.
    if (m_state == State::Refreshing || m_state == State::Authorised)
        return;
    m_state = State::Refreshing;
    m_qrCodeImgView->setHidden(true);
    refreshView()->setHidden(true);
    activityIndicatorView()->setHidden(false);
    activityIndicatorView()->startAnimating();
    // The old token goes with the request. Missing, non-string or non-object data sends an empty
    // string.
    const auto& tokenValue = m_authData.is_object() && m_authData.contains("token") ? m_authData["token"] : nlohmann::json();
    auto api = ZQRefreshQrCodeApi::initWithOldToken(tokenValue.is_string() ? tokenValue.get<std::string>() : "");
    std::weak_ptr<ZQAuthQrcodeViewController> weak = weakSelf();
    api->start(
        [weak, api](VeltraBaseApi&) {
            auto self = weak.lock();
            if (!self)
                return;
            // A reply that cannot be saved is handled like a failed request: updateQrcode with no
            // data pauses and shows the veil again.
            if (api->saveResult())
                self->updateQrcode(api->authData());
            else
                self->updateQrcode(std::nullopt);
        },
        [weak](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self)
                return;
            HUDCategory::showErrorWithStatus(request.errorDescription(), 1.5);
            self->updateQrcode(std::nullopt);
        });
}

void ZQAuthQrcodeViewController::updateQrcode(const std::optional<nlohmann::json>& authData)
{
    activityIndicatorView()->stopAnimating();
    activityIndicatorView()->setHidden(true);
    // Only a non-empty object replaces m_authData. Anything else keeps the old code data and
    // pauses.
    if (authData && authData->is_object() && !authData->empty()) {
        m_authData = *authData;
        m_state = State::Polling;
        if (m_timer)
            m_timer->setFireDate(host::Seconds(0));
        m_qrCodeImgView->setHidden(false);
        drawCode();
        return;
    }
    m_state = State::Paused;
    refreshView()->setHidden(false);
}

void ZQAuthQrcodeViewController::drawCode()
{
    std::optional<std::string> text;
    // A missing or non-string "data" field gives an empty optional. If no image comes back, the
    // view is cleared.
    if (m_authData.is_object() && m_authData.contains("data") && m_authData["data"].is_string())
        text = m_authData["data"].get<std::string>();
    auto image = TestReportResultViewController::createImageWithString(text);
    m_qrCodeImgView->setImage(image ? std::make_shared<const Image>(std::move(*image)) : nullptr);
}

// ---- menu and link ----

void ZQAuthQrcodeViewController::goToDowloadPage()
{
    // From system version 10 the call without the capability check.
    Application::shared().openURL(assistantDownloadUrl());
}

void ZQAuthQrcodeViewController::showMoreMenu()
{
    // The screen itself is the menu's delegate, passed as a weak reference.
    startup_failure::showMoreMenu(*this, std::weak_ptr<PopupMenuDelegate>(sharedAs<ZQAuthQrcodeViewController>()));
}

void ZQAuthQrcodeViewController::popupMenuDidSelect(PopupMenu&, int index)
{
    // Only the three entries are passed on. Any other index stops here instead of falling through
    // to the display check.
    if (index < 0 || index > 2)
        return;
    startup_failure::openMenuEntry(*this, index);
}

// ---- page ----

const std::shared_ptr<View>& ZQAuthQrcodeViewController::refreshView()
{
    // Made on first use and hidden. buildPage and the state changes all go through this accessor,
    // so the view exists before it is shown.
    if (!m_refreshView) {
        m_refreshView = View::create();
        m_refreshView->setBackgroundColor(Color::white().withAlpha(0.6));
        m_refreshView->setHidden(true);
    }
    return m_refreshView;
}

const std::shared_ptr<View>& ZQAuthQrcodeViewController::completeView()
{
    if (!m_completeView) {
        m_completeView = View::create();
        m_completeView->setHidden(true);
    }
    return m_completeView;
}

const std::shared_ptr<ActivityIndicatorView>& ZQAuthQrcodeViewController::activityIndicatorView()
{
    // The spinner is scaled 1.6 times. buildPage gives it a 20-point frame at the code's centre,
    // so it draws at about 32 points.
    if (!m_activityIndicatorView) {
        m_activityIndicatorView = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
        m_activityIndicatorView->setTransform(host::ui::AffineTransform::scale(1.6, 1.6));
        m_activityIndicatorView->setHidden(true);
    }
    return m_activityIndicatorView;
}

void ZQAuthQrcodeViewController::buildPage()
{
    auto& root = *view();
    // The page is laid out by hand from the screen width, with cards 15 points in from each side.
    // On a 375-point screen each card is 345 wide.
    const Rect screen = Screen::main().bounds();
    const double W = screen.size.width;
    const double cardWidth = W - 30;

    m_scrollView = std::make_shared<ScrollView>(screen);
    // This top inset and the negative offset set at the end together start the content just under
    // the bar, while letting it scroll beneath the clear bar.
    m_scrollView->setContentInset({getNavHeight(), 0, 0, 0});
    m_scrollView->setBackgroundColor(Color::clear());
    root.insertSubview(m_scrollView, 0);
    auto content = View::create();
    m_scrollView->addSubview(content);

    // 1. The authorisation card.
    m_authCard = View::create();
    m_authCard->setBackgroundColor(Color::white());
    m_authCard->layer()->setCornerRadius(5);
    content->addSubview(m_authCard);
    auto title = makeLabel("店员请扫码授权", Font::boldSystem(17), "454545");
    m_authCard->addSubview(title);
    double y = placeCentred(*title, cardWidth, 15);
    m_authCard->addSubview(separator(cardWidth, y + 15));
    // The code is a centred square at 60% of the card width: on a 345 card, a 207 side at x 69.
    // Its top is the title's bottom plus 15, plus the 1-point separator, plus 15 more.
    const double qrSide = cardWidth * 0.6;
    const Rect qrFrame{{(cardWidth - qrSide) / 2, y + 15 + 1 + 15}, {qrSide, qrSide}};
    m_qrCodeImgView = ImageView::create();
    m_qrCodeImgView->setFrame(qrFrame);
    m_qrCodeImgView->setAccessibilityIdentifier("qrCodeImgView");
    m_authCard->addSubview(m_qrCodeImgView);
    drawCode();
    // The card ends 15 below the code.
    m_authCard->setFrame({{15, 15}, {cardWidth, qrFrame.maxY() + 15}});

    // The veil over an expired or refused code.
    auto& veil = *refreshView();
    // The veil takes the code's exact frame, so its children are placed in the code's own
    // coordinates.
    veil.setFrame(qrFrame);
    auto refreshButton = Button::create();
    refreshButton->setTitle(std::string("刷新二维码"), ControlStates::Normal);
    refreshButton->setTitleColor(Color::white(), ControlStates::Normal);
    refreshButton->setBackgroundColor(hexColor("#FA2A08"));
    refreshButton->titleLabel()->setFont(Font::system(16));
    // A 140 by 30 button, centred across the code and starting 5 below its middle. On a 207 side
    // that is x 33.5, y 108.5.
    refreshButton->setFrame({{(qrSide - 140) / 2, qrSide / 2 + 20 - 15}, {140, 30}});
    std::weak_ptr<ZQAuthQrcodeViewController> weak = weakSelf();
    refreshButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->refreshQrCode();
    });
    veil.addSubview(refreshButton);
    auto expired = makeLabel("二维码已失效", Font::boldSystem(15), "#111111");
    Size expiredSize = expired->sizeThatFits({qrSide, 100});
    // The "expired" text sits 15 above the button.
    expired->setFrame({{(qrSide - expiredSize.width) / 2, refreshButton->frame().origin.y - 15 - expiredSize.height},
                       expiredSize});
    veil.addSubview(expired);
    m_authCard->addSubview(m_refreshView);

    // The success view, its top at the code's top.
    auto& done = *completeView();
    auto tick = ImageView::create();
    tick->setImage(ColorfulImage::kvbBundleImageNamed("auth_success"));
    // The tick's size is the image's size in points, or 60 by 60 when the image is missing.
    Size tickSize = tick->image() ? Size{tick->image()->pointWidth(), tick->image()->pointHeight()} : Size{60, 60};
    tick->setFrame({{(cardWidth - tickSize.width) / 2, 20}, tickSize});
    done.addSubview(tick);
    auto verified = makeLabel("验证成功", Font::system(17), "#111111");
    double doneY = placeCentred(*verified, cardWidth, tick->frame().maxY() + 15);
    done.addSubview(verified);
    auto next = makeLabel("将跳转至质检页面进行检测", Font::system(15), "#666666");
    doneY = placeCentred(*next, cardWidth, doneY + 15);
    done.addSubview(next);
    // The success view starts at the code's top and is as tall as its own content (doneY), so it
    // covers the code area that is hidden on success.
    done.setFrame({{0, qrFrame.origin.y}, {cardWidth, doneY}});
    m_authCard->addSubview(m_completeView);

    auto& spinner = *activityIndicatorView();
    spinner.setFrame({{qrFrame.midX() - 10, qrFrame.midY() - 10}, {20, 20}});
    m_authCard->addSubview(m_activityIndicatorView);

    // 2. The assistant card.
    auto card = View::create();
    card->setBackgroundColor(Color::white());
    card->layer()->setCornerRadius(5);
    card->setClipsToBounds(true);
    content->addSubview(card);
    auto cardTitle = makeLabel("非内部员工请去下载", Font::boldSystem(17), "454545");
    card->addSubview(cardTitle);
    y = placeCentred(*cardTitle, cardWidth, 15);
    card->addSubview(separator(cardWidth, y + 15));
    auto poster = ImageView::create();
    poster->setImage(ColorfulImage::kvbBundleImageNamed("pln_post"));
    const double posterWidth = cardWidth - 40;
    double posterHeight = posterWidth * 0.5;
    // The poster keeps the image's aspect ratio over a width 40 less than the card. With no image,
    // or an image of zero width, its height is half its width. On a 345 card that is 305 wide and,
    // with no image, 152.5 high.
    if (auto image = poster->image(); image && image->pointWidth() > 0)
        posterHeight = posterWidth * image->pointHeight() / image->pointWidth();
    poster->setFrame({{20, y + 15 + 1 + 15}, {posterWidth, posterHeight}});
    card->addSubview(poster);

    auto row = View::create();
    row->setBackgroundColor(hexColor("f0f0f0"));
    // The row is 86 high: 15 above, the 56-point logo, and 15 below.
    row->setFrame({{0, poster->frame().maxY() + 20}, {cardWidth, 15 + 56 + 15}});
    card->addSubview(row);
    auto logo = ImageView::create();
    logo->setImage(ColorfulImage::kvbBundleImageNamed("pln_logo"));
    logo->setFrame({{10, 15}, {56, 56}});
    row->addSubview(logo);
    auto name = Label::create();
    name->setText("Pellano助手");
    name->setFont(Font::system(16));
    name->setTextColor(hexColor("111111"));
    Size nameSize = name->sizeThatFits({cardWidth, 100});
    // Name and slogan start at x 76: the logo's 10 + 56, plus 10 more.
    name->setFrame({{76, 15}, nameSize});
    row->addSubview(name);
    auto slogan = Label::create();
    slogan->setText("智能检测各项功能");
    slogan->setFont(Font::system(14));
    slogan->setTextColor(hexColor("454545"));
    Size sloganSize = slogan->sizeThatFits({cardWidth, 100});
    slogan->setFrame({{76, 15 + nameSize.height + 10}, sloganSize});
    row->addSubview(slogan);
    auto download = Button::create();
    download->setTitle(std::string("去下载"), ControlStates::Normal);
    download->setTitleColor(hexColor("5772FF"), ControlStates::Normal);
    download->layer()->setBorderColor(hexColor("5772FF"));
    download->layer()->setBorderWidth(1);
    download->layer()->setCornerRadius(5);
    download->setClipsToBounds(true);
    // The button is 80 by 32, 15 from the card's right and centred in the row: (86 - 32) / 2 = 27.
    download->setFrame({{cardWidth - 15 - 80, (row->frame().size.height - 32) / 2}, {80, 32}});
    download->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->goToDowloadPage();
    });
    row->addSubview(download);
    // The second card starts 20 below the first and ends at the row's bottom. Its clipping trims
    // the row to the rounded corners.
    card->setFrame({{15, m_authCard->frame().maxY() + 20}, {cardWidth, row->frame().maxY()}});

    content->setFrame({{0, 0}, {W, card->frame().maxY() + 20}});
    // The scroll height is the content plus 20. Together with the bar-height top inset, this lets
    // every part scroll into view.
    m_scrollView->setContentSize({W, content->frame().maxY() + 20});
    // Scrolled to the top: the content starts below the bar.
    m_scrollView->setContentOffset({0, -getNavHeight()});
    // The scroll view went in at index 0. Bringing the bar to the front again keeps it above every
    // page view.
    root.bringSubviewToFront(navView().get());
}
