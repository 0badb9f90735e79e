/*
 * Runs the accelerometer test. startTest resets the flags and starts the motion manager, which
 * delivers samples to sample() through a weak pointer. The first sample becomes the reference, and
 * each later one is compared with it by the sum of the absolute per-axis differences. In a local
 * run, startTest arms a delayed testFailed; a sample above kMovementThreshold schedules testPass
 * and cancels that failure. A station-triggered run instead observes the station's operations,
 * posts a ready announcement and only records m_haveTheResult; stopTest cancels the pending
 * failure by its name.
 */
#include "app/autotests/GSensorTestService.h"

#include "app/core/DataManager.h"
#include "app/core/StationNotifications.h"
#include "app/core/StationReply.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

#include <cmath>

GSensorTestService::GSensorTestService() = default;

// Releasing the motion manager stops its updates; the token ends the observation.
GSensorTestService::~GSensorTestService() = default;

void GSensorTestService::schedule(std::string name, host::Seconds delay, void (*method)(GSensorTestService&))
{
    // Runs method on the main run loop after delay, under name, which is the key cancelPerforms
    // matches. The weak pointer drops the call if the service has been released first, instead of
    // running it on a dead object.
    std::weak_ptr<GSensorTestService> weak = std::static_pointer_cast<GSensorTestService>(shared_from_this());
    host::RunLoop::main().performAfterDelay(this, std::move(name), delay, [weak, method] {
        if (auto self = weak.lock())
            method(*self);
    });
}

void GSensorTestService::startTest()
{
    m_hasGotData = false;
    m_isSuccess = false;
    initMotionManager();
    if (!mIsRemotePCTriggerTheTest()) {
        schedule("testFailed", host::Seconds(kNoMovementTimeout),
                 [](GSensorTestService& s) { s.testFailed(); });
        return;
    }
    // The station's operations have no meaning for this test: they are logged and change nothing.
    m_operationObserver = host::NotificationCenter::defaultCenter().addObserver(
        std::string(kHandlePCOperationNotification), [](const host::Notification& n) {
            LOG_INFO("motion test: station operation ignored: {}", n.userInfo.is_null() ? std::string() : n.userInfo.dump());
        });
    // With no test item, the announcement carries the id 0.
    const auto& item = testItem();
    host::NotificationCenter::defaultCenter().post(
        kResPCForStartTestNotification, nullptr,
        {{"payload", station_reply::readyAnnouncement(item ? item->appTestId() : 0).dump(4)}});
}

void GSensorTestService::initMotionManager()
{
    m_motionManager = std::make_unique<host::device::MotionManager>();
    // Without an accelerometer the test fails at once and no updates are started.
    if (!m_motionManager->isAccelerometerAvailable()) {
        testFailed();
        return;
    }
    m_motionManager->setAccelerometerUpdateInterval(host::Seconds(kSampleInterval));
    m_motionManager->startDeviceMotionUpdates();
    std::weak_ptr<GSensorTestService> weak = std::static_pointer_cast<GSensorTestService>(shared_from_this());
    m_motionManager->startAccelerometerUpdates([weak](const host::device::Vector3& a) {
        if (auto self = weak.lock())
            self->sample(a);
    });
}

void GSensorTestService::sample(const host::device::Vector3& a)
{
    if (!m_hasGotData) {
        rotaionOrigX = a.x;
        rotaionOrigY = a.y;
        rotaionOrigZ = a.z;
        m_hasGotData = true;
        return;
    }
    // For example, reference (0, 0, -1) and sample (0.0005, 0, -1.0008) give 0.0005 + 0 + 0.0008 =
    // 0.0013, which is above 0.001, so a local run schedules its pass.
    const double sum = std::fabs(a.x - rotaionOrigX) + std::fabs(a.y - rotaionOrigY) + std::fabs(a.z - rotaionOrigZ);
    if (!mIsRemotePCTriggerTheTest()) {
        if (!mHasGotResult && sum > kMovementThreshold) {
            schedule("testPass", DataManager::delayOfNeedful(),
                     [](GSensorTestService& s) { s.testPass(); });
            host::RunLoop::main().cancelPerforms(this, "testFailed");
        }
        return;
    }
    if (sum > kStationMovementThreshold && !m_haveTheResult)
        m_haveTheResult = true;
}

void GSensorTestService::stopTest()
{
    host::RunLoop::main().cancelPerforms(this, "testFailed");
    if (m_motionManager) {
        m_motionManager->stopAccelerometerUpdates();
        m_motionManager->stopDeviceMotionUpdates();
    }
    if (mIsRemotePCTriggerTheTest())
        m_operationObserver.remove();
}
