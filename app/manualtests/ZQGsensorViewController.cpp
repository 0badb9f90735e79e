/*
 * Runs the motion-sensor item: viewDidLoad builds the screen and starts the accelerometer, and
 * each reading goes through sample, which keeps the first reading as its reference and ends the
 * item at the first large enough jolt. Callbacks hold only a weak reference, so a screen that has
 * gone away ignores late readings. m_haveTheResult is shared by sample and handlePCOperation: it
 * stops further checks and is the verdict handed to the station. Leaving the screen releases the
 * manager; returning rebuilds it through motionManager().
 */
#include "app/manualtests/ZQGsensorViewController.h"

#include "app/core/DataManager.h"
#include "app/core/StationNotifications.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/ui/HUD.h"

#include <cmath>

ZQGsensorViewController::ZQGsensorViewController() = default;

ZQGsensorViewController::~ZQGsensorViewController() = default;

void ZQGsensorViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    initUI();
    initMotionManager();
    m_loaded = true;
    announceToStation();
}

void ZQGsensorViewController::initUI()
{
    setTitle(ZQLocalized("重力感应器"));
    ViewController::setTitle(ZQLocalized("重力感应器"));
    setCheckingHint(ZQLocalized("请摇晃手机！\n系统会自动判断结果！\n如果操作无反应，请点击'异常'"));
    setContentImage("gsensor");
}

host::device::MotionManager& ZQGsensorViewController::motionManager()
{
    if (!m_motionManager) {
        m_motionManager = std::make_unique<host::device::MotionManager>();
        // The interval applies only to a newly made manager, so each rebuilt manager again reports
        // ten readings a second.
        m_motionManager->setAccelerometerUpdateInterval(host::Seconds(kUpdateInterval));
    }
    return *m_motionManager;
}

void ZQGsensorViewController::initMotionManager()
{
    auto& manager = motionManager();
    // Without an accelerometer nothing is started; the error stays up for 2 s and then the item
    // fails, unless the screen is already gone.
    if (!manager.isAccelerometerAvailable()) {
        host::ui::HUD::showErrorWithStatus(ZQLocalized("加速计不可用"));
        std::weak_ptr<host::Object> weak = weak_from_this();
        host::ui::HUD::dismissWithDelay(kUnavailableErrorTime, [weak] {
            if (auto self = std::dynamic_pointer_cast<ZQGsensorViewController>(weak.lock()))
                self->testFailed();
        });
        return;
    }
    // Device motion runs alongside, but only the accelerometer handler feeds sample.
    manager.startDeviceMotionUpdates();
    std::weak_ptr<host::Object> weak = weak_from_this();
    manager.startAccelerometerUpdates([weak](const host::device::Vector3& acceleration) {
        if (auto self = std::dynamic_pointer_cast<ZQGsensorViewController>(weak.lock()))
            self->sample(acceleration);
    });
}

void ZQGsensorViewController::sample(const host::device::Vector3& a)
{
    // m_hasGotData is not reset when the manager is rebuilt, so a return to the screen still
    // compares against the very first reading.
    if (!m_hasGotData) {
        m_rotaionOrigX = a.x;
        m_rotaionOrigY = a.y;
        m_rotaionOrigZ = a.z;
        m_hasGotData = true;
    }
    if (m_haveTheResult)
        return;
    // Example: reference (0, 0, -1) and reading (0.3, 0.1, -0.8) give 0.3 + 0.1 + 0.2 = 0.6, above
    // 0.5, so the shake counts.
    const double moved = std::fabs(a.x - m_rotaionOrigX) + std::fabs(a.y - m_rotaionOrigY) + std::fabs(a.z - m_rotaionOrigZ);
    if (moved > kShakeThreshold) {
        // Set before anything else so that every later reading returns early and the item ends
        // only once.
        m_haveTheResult = true;
        // When robotCheck is true the shake stays only in m_haveTheResult for handlePCOperation to
        // report.
        if (robotCheck())
            return;
        std::weak_ptr<host::Object> weak = weak_from_this();
        host::DispatchQueue::main().after(DataManager::delayOfNeedful(), [weak] {
            if (auto self = std::dynamic_pointer_cast<ZQGsensorViewController>(weak.lock()))
                self->testPass();
        });
    }
}

void ZQGsensorViewController::viewWillAppear(bool animated)
{
    AppTestViewController::viewWillAppear(animated);
    // Loading starts the updates itself; a later return to the screen starts them again.
    if (m_loaded && motionManager().isAccelerometerAvailable()) {
        // After viewWillDisappear released the old manager, motionManager() makes a fresh one
        // here, so both streams start again.
        if (!motionManager().isDeviceMotionActive())
            motionManager().startDeviceMotionUpdates();
        if (!motionManager().isAccelerometerActive()) {
            std::weak_ptr<host::Object> weak = weak_from_this();
            motionManager().startAccelerometerUpdates([weak](const host::device::Vector3& acceleration) {
                if (auto self = std::dynamic_pointer_cast<ZQGsensorViewController>(weak.lock()))
                    self->sample(acceleration);
            });
        }
    }
}

void ZQGsensorViewController::viewWillDisappear(bool animated)
{
    AppTestViewController::viewWillDisappear(animated);
    // Checked so that leaving does not build a manager just to stop it.
    if (m_motionManager)
        m_motionManager->stopDeviceMotionUpdates();
    // Releasing the manager ends its accelerometer updates with it.
    m_motionManager.reset();
}

void ZQGsensorViewController::handlePCOperation(const host::Notification& notification)
{
    // Any station operation answers with whether a shake was seen so far.
    answerWithStationVerdict(notification.userInfo, m_haveTheResult);
}
