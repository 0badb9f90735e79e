/*
 * Drives the 3D Touch item. Building the UI registers the picture for the platform's peek and pop
 * only when force touch is reported available and the screen is not in station mode. The platform
 * then calls the two previewing callbacks: the first builds the enlarged page, and the commit
 * passes the item. Every began or moved touch goes through showForce, which updates the force
 * label and keeps the latest force for the station's pressure query. In station mode, showForce
 * sets the robot pass the first time the force changes during a move. An observer, added on appear
 * and removed on disappear, re-checks availability each time the app becomes active again, for
 * example on the return from the settings page.
 */
#include "app/manualtests/ZQ3DTouchViewController.h"

#include "app/core/SystemSettings.h"
#include "app/core/KelvoHardwareInfo.h"
#include "app/core/StationNotifications.h"
#include "app/core/Util.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/ZQBundle.h"
#include "host/device/Handset.h"
#include "host/device/HandsetApplication.h"
#include "host/foundation/Log.h"
#include "host/foundation/Value.h"
#include "host/ui/AlertController.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/ImageView.h"
#include "host/ui/Screen.h"
#include "host/ui/Touch.h"

#include <charconv>
#include <cstdio>

using namespace host::ui;

namespace {

constexpr const char* kSettingsPage = "App-prefs:root=General&path=ACCESSIBILITY";

} // namespace

ZQ3DTouchViewController::ZQ3DTouchViewController() = default;

ZQ3DTouchViewController::~ZQ3DTouchViewController() = default;

void ZQ3DTouchViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    initUI();
    // Zero means "no reference force yet" to showForce, so the first moved touch in station mode
    // only sets the reference.
    m_lastTouchForce = 0;
    announceToStation();
}

void ZQ3DTouchViewController::initUI()
{
    setTitle("3D Touch");
    ViewController::setTitle("3D Touch");
    setCheckingHint(ZQLocalized("用力按压图片，图片放大后再用力按压，图片无变化时，请尝试加大力度或选择异常～"));
    setContentImage("3dtouch1");
    auto& picture = *contentImageView();
    picture.setContentMode(ContentMode::ScaleAspectFill);
    picture.layer()->setCornerRadius(10);
    picture.setClipsToBounds(true);
    picture.setUserInteractionEnabled(true);

    // checkIsNeedShowAlert runs first, so the settings alert can appear in station mode too. Only
    // the registration is skipped there, because the robot path passes on a change of force, not
    // on a pop.
    if (checkIsNeedShowAlert() && !robotCheck())
        registerPreviewing();

    auto caption = Label::create();
    caption->setText("force-maxPossible");
    caption->setTextAlignment(TextAlignment::Center);
    view()->addSubview(caption);
    // The caption sits 10 points below the navigation bar's height, and the value label sits 5
    // points below the caption.
    makeConstraints(*caption, [&](ConstraintMaker& make) {
        make.centerX().equalTo(view().get());
        make.top().equalTo(view().get()).offset(getNavHeight() + 10);
    });
    m_valueLab = Label::create();
    m_valueLab->setText("0.00-0.00");
    m_valueLab->setFont(Font::system(25));
    m_valueLab->setTextAlignment(TextAlignment::Center);
    view()->addSubview(m_valueLab);
    makeConstraints(*m_valueLab, [&](ConstraintMaker& make) {
        make.centerX().equalTo(view().get());
        make.top().equalTo(caption->bottomAnchor()).offset(5);
    });

    // In station mode the picture becomes a centred square of 200/375 of the screen width. For
    // example, a 375-point screen gives 200 points and a 414-point screen about 221.
    if (robotCheck()) {
        const double side = Screen::main().width() * 200 / 375;
        remakeConstraints(picture, [&](ConstraintMaker& make) {
            make.center().equalTo(view().get());
            make.width().height().equalTo(side);
        });
    }
}

void ZQ3DTouchViewController::registerPreviewing()
{
    // shared_from_this requires this controller to be held by a shared_ptr already. The same
    // object is handed over as its own previewing delegate.
    auto self = std::static_pointer_cast<ZQ3DTouchViewController>(shared_from_this());
    m_previewing = registerForPreviewing(*this, std::static_pointer_cast<ViewControllerPreviewingDelegate>(self),
                                         contentImageView());
}

bool ZQ3DTouchViewController::checkIsNeedShowAlert()
{
    // While the alert is on screen this returns false without presenting a second one. Either
    // alert action clears the flag.
    if (m_isShowAlert)
        return false;
    // Any answer other than the string "NO" counts as available, and no alert is shown in that
    // case.
    if (KelvoHardwareInfo::touch3DAvailable() != "NO")
        return true;
    m_isShowAlert = true;
    auto alert = AlertController::create(ZQLocalized("必须开启3D touch功能才可检测，请确认是否开启？"),
                                         ZQLocalized("设置->通用->辅助功能->三维触控->开启"));
    // The actions hold only a weak reference. If the controller is gone by the time the operator
    // taps, the tap does nothing.
    std::weak_ptr<host::Object> weak = weak_from_this();
    alert->addAction(AlertAction::create(ZQLocalized("已设置"), AlertActionStyle::Default, [weak](AlertAction&) {
        if (auto self = std::dynamic_pointer_cast<ZQ3DTouchViewController>(weak.lock())) {
            self->m_isShowAlert = false;
            // This calls the override declared in the header, so the item fails with the operator
            // as the verdict's source.
            self->testFailed();
        }
    }));
    alert->addAction(AlertAction::create(ZQLocalized("去设置"), AlertActionStyle::Default, [weak](AlertAction&) {
        if (auto self = std::dynamic_pointer_cast<ZQ3DTouchViewController>(weak.lock())) {
            self->m_isShowAlert = false;
            self->goSetting();
        }
    }));
    // Returning false makes the caller skip registration. Registration can happen later, through
    // reCheckStatus, when the app becomes active again.
    presentViewController(alert, false);
    return false;
}

void ZQ3DTouchViewController::reCheckStatus()
{
    if (checkIsNeedShowAlert() && !robotCheck())
        registerPreviewing();
}

void ZQ3DTouchViewController::goSetting()
{
    auto& phone = host::device::Handset::current();
    // If the page cannot be opened the method returns silently. The alert has already been
    // dismissed by then.
    if (!phone.canOpenURL(kSettingsPage))
        return;
    // From system 10 the open call with options; before it the plain one: both open the page here.
    (void)SystemSettings::systemMajorVersion();
    phone.openURL(kSettingsPage);
}

void ZQ3DTouchViewController::viewWillAppear(bool animated)
{
    AppTestViewController::viewWillAppear(animated);
    std::weak_ptr<host::Object> weak = weak_from_this();
    // The token keeps the observer so that viewWillDisappear can remove it. The re-check therefore
    // runs only while this screen is shown, and each appearance adds one fresh observer.
    m_activeObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(host::device::kApplicationDidBecomeActiveNotification), [weak](const host::Notification&) {
            if (auto self = std::dynamic_pointer_cast<ZQ3DTouchViewController>(weak.lock()))
                self->reCheckStatus();
        });
}

void ZQ3DTouchViewController::viewWillDisappear(bool animated)
{
    AppTestViewController::viewWillDisappear(animated);
    m_activeObserver.remove();
}

std::shared_ptr<ViewController> ZQ3DTouchViewController::previewingContextViewControllerForLocation(
    ViewControllerPreviewing& context, Point)
{
    // The peek page is a white controller holding the second picture. The picture takes the size
    // of the source view's bounds, or 200 x 200 when the source view no longer exists, and is
    // centred in the page's current bounds.
    auto page = std::make_shared<ViewController>();
    page->view()->setBackgroundColor(Color::white());
    auto source = context.sourceView.lock();
    const Size size = source ? source->bounds().size : Size{200, 200};
    auto image = ImageView::create(Rect{0, 0, size.width, size.height});
    image->layer()->setCornerRadius(10);
    image->setClipsToBounds(true);
    image->setImage(ColorfulImage::kvbBundleImageNamed("3dtouch2"));
    image->setContentMode(ContentMode::ScaleAspectFill);
    image->setUserInteractionEnabled(true);
    const Rect bounds = page->view()->bounds();
    image->setCenter(Point{bounds.midX(), bounds.midY()});
    page->view()->addSubview(image);
    return page;
}

void ZQ3DTouchViewController::previewingContextCommitViewController(ViewControllerPreviewing&,
                                                                    const std::shared_ptr<ViewController>&)
{
    // A pop in station mode only sets the robot flag and leaves the verdict to the station.
    // Otherwise it passes the item directly.
    if (robotCheck())
        setHasTestPassViaRobot(true);
    else
        testPass();
}

void ZQ3DTouchViewController::showForce(const TouchSet& touches, bool moved)
{
    // An empty set leaves both the label and the stored force as they were.
    if (touches.empty())
        return;
    // Only the first touch of the set is read. For example, a force of 1.5 with a maximum of
    // 6.6667 shows "1.50-6.67".
    const auto& touch = *touches.front();
    char text[64];
    std::snprintf(text, sizeof text, "%.2f-%.2f", touch.force(), touch.maximumPossibleForce());
    if (m_valueLab)
        m_valueLab->setText(text);
    // This value is kept for the pressure answer. It is never reset when a touch ends, so the
    // station receives the last force seen.
    m_currentTouchForce = touch.force();
    if (moved)
        LOG_INFO("touchesMoved {:.2f}", touch.force());
    else
        LOG_INFO("touchesBegan {:.2f}", touch.force());
    // Only moves count. The first moved force becomes the reference; if that force is exactly 0,
    // the next move tries again. Any later value that differs, for example 0.8 followed by 1.2,
    // sets the robot pass once, and the hasTestPassViaRobot check then stops further comparisons.
    if (moved && robotCheck() && !hasTestPassViaRobot()) {
        if (m_lastTouchForce == 0) {
            m_lastTouchForce = touch.force();
        } else if (touch.force() != m_lastTouchForce) {
            setHasTestPassViaRobot(true);
            LOG_INFO("检测到力度变化");
        }
    }
}

void ZQ3DTouchViewController::touchesBegan(const TouchSet& touches, const Event& event)
{
    AppTestViewController::touchesBegan(touches, event);
    showForce(touches, false);
}

void ZQ3DTouchViewController::touchesMoved(const TouchSet& touches, const Event& event)
{
    AppTestViewController::touchesMoved(touches, event);
    showForce(touches, true);
}

void ZQ3DTouchViewController::handlePCOperation(const host::Notification& notification)
{
    // Operations with any other id get no answer from this screen.
    const auto operationId = host::value::intOf(notification.userInfo, kOperationIdKey);
    if (operationId != kOperationPressure)
        return;
    // The answer is result 1 with the latest force, which is 0 if no touch has been seen since the
    // screen loaded.
    replyToOperation(notification.userInfo, 1, {{"pressure", m_currentTouchForce}});
}
