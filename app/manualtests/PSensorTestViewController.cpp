/*
 * Drives the proximity item from the sensor service. The service is started when the screen
 * appears and ended when it disappears. Its success block either schedules a pass after
 * kVerdictDelay or, when robotCheck() is true, only raises the robot-pass flag that
 * handlePCOperation later reports to the station.
 */
#include "app/manualtests/PSensorTestViewController.h"

#include "app/core/StationNotifications.h"
#include "app/sharedui/ZQBundle.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/RunLoop.h"

PSensorTestViewController::PSensorTestViewController() = default;

PSensorTestViewController::~PSensorTestViewController() = default;

void PSensorTestViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    initUI();
    // Without a proximity sensor, the not-supported verdict follows after the same one-second
    // delay; the perform is keyed by this screen and a name.
    if (!sensorTestService()->checkProximityAvailable()) {
        std::weak_ptr<host::Object> weak = weak_from_this();
        host::RunLoop::main().performAfterDelay(this, "testNotSupport", host::Seconds(kVerdictDelay), [weak] {
            if (auto self = std::dynamic_pointer_cast<PSensorTestViewController>(weak.lock()))
                self->testNotSupport();
        });
    }
}

void PSensorTestViewController::initUI()
{
    setTitle(ZQLocalized("距离传感器"));
    // The base screen's title and the view controller's own title are both set to the same text.
    ViewController::setTitle(ZQLocalized("距离传感器"));
    setCheckingHint(ZQLocalized("请用手挡住屏幕上方"));
    setContentImage("psensor.png");
}

const std::shared_ptr<PSensorTestService>& PSensorTestViewController::sensorTestService()
{
    // Created once and then kept; setSensorTestService can replace it, and the replacement gets no
    // success block from here.
    if (!m_sensorTestService) {
        m_sensorTestService = std::make_shared<PSensorTestService>();
        std::weak_ptr<host::Object> weak = weak_from_this();
        m_sensorTestService->setSuccessedBlock([weak] {
            auto self = std::dynamic_pointer_cast<PSensorTestViewController>(weak.lock());
            if (!self)
                return;
            if (self->robotCheck()) {
                self->setHasTestPassViaRobot(true);
                return;
            }
            // Every uncovering schedules a pass; the base keeps only the first verdict.
            host::DispatchQueue::main().after(host::Seconds(kVerdictDelay), [weak] {
                if (auto screen = std::dynamic_pointer_cast<PSensorTestViewController>(weak.lock()))
                    screen->testPass();
            });
        });
    }
    return m_sensorTestService;
}

void PSensorTestViewController::viewWillAppear(bool animated)
{
    AppTestViewController::viewWillAppear(animated);
    sensorTestService()->pSensorTestStart();
}

void PSensorTestViewController::viewDidAppear(bool animated)
{
    AppTestViewController::viewDidAppear(animated);
    announceToStation();
}

void PSensorTestViewController::viewWillDisappear(bool animated)
{
    AppTestViewController::viewWillDisappear(animated);
    sensorTestService()->pSensorTestEnd();
}

void PSensorTestViewController::handlePCOperation(const host::Notification& notification)
{
    // The reply carries the robot-pass flag as it stands when the operation arrives.
    answerWithStationVerdict(notification.userInfo, hasTestPassViaRobot());
}
