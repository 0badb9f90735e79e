/*
 * Runs the compass item: it either reports a stored result or starts heading updates with a
 * timeout. A valid heading schedules the pass and cancels the timeout; a location error or missing
 * hardware fails at once.
 */
#include "app/autotests/CompassTestService.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/UserDefaults.h"

CompassTestService::CompassTestService() = default;

// Releasing the location manager stops its heading updates.
CompassTestService::~CompassTestService() = default;

void CompassTestService::schedule(std::string name, host::Seconds delay, void (CompassTestService::*method)())
{
    std::weak_ptr<CompassTestService> weak = std::static_pointer_cast<CompassTestService>(shared_from_this());
    // Delayed calls hold the service weakly and are named, so stopTest and a valid heading can
    // cancel "testFailed".
    host::RunLoop::main().performAfterDelay(this, std::move(name), delay, [weak, method] {
        if (auto self = weak.lock())
            ((*self).*method)();
    });
}

void CompassTestService::startTest()
{
    const auto& item = testItem();
    // The stored result is looked up under the item's JSON key, or "Compass" when the item has
    // none.
    const std::string key = item && item->jsonKey() ? *item->jsonKey() : std::string("Compass");
    if (Util::boolValueForKey(kSecondCompassTestKey)) {
        const auto stored = Util::deIntValueForKey(key);
        // A stored value of 0 falls through to a new measurement. Any other value is sent as the
        // result code, and the flag is cleared so that the next run measures.
        if (stored != 0) {
            Util::saveForKeyWithBoolValue(kSecondCompassTestKey, false);
            sendTestResult(static_cast<TestResultCode>(stored));
            return;
        }
    }
    mHasGotResult = false;
    mRetryCount = 0;
    initMotionManager();
    // The timeout is armed only if setup left mHasGotResult false.
    if (!mHasGotResult)
        schedule("testFailed", host::Seconds(kHeadingTimeout), &CompassTestService::testFailed);
}

void CompassTestService::initMotionManager()
{
    m_locationManager = host::device::LocationManager::create();
    m_locationManager->setDelegate(std::static_pointer_cast<CompassTestService>(shared_from_this()));
    if (host::device::LocationManager::headingAvailable()) {
        m_locationManager->startUpdatingHeading();
    } else {
        LOG_ERROR("没有指南针");
        testFailed();
    }
}

void CompassTestService::locationManagerDidUpdateHeading(host::device::LocationManager&, const host::device::Heading& heading)
{
    LOG_INFO("magneticHeading = {:.2f}", heading.magneticHeading);
    // Only headings in [0, 360) count; a negative magnetic heading means the reading is not valid.
    if (heading.magneticHeading >= 0 && heading.magneticHeading < 360) {
        schedule("testPass", DataManager::delayOfNeedful(), &CompassTestService::testPass);
        // Cancelling after scheduling the pass leaves a valid heading to win even when it arrives
        // just before the timeout.
        host::RunLoop::main().cancelPerforms(this, "testFailed");
    }
}

void CompassTestService::locationManagerDidFailWithError(host::device::LocationManager&, int errorCode)
{
    LOG_ERROR("compass: location error {}", errorCode);
    testFailed();
}

void CompassTestService::testPass() { passAsMeasured(); }

void CompassTestService::testFailed() { failAsMeasured(); }

bool CompassTestService::boolValueForKey(std::string_view key)
{
    auto value = host::UserDefaults::standard().objectForKey(key);
    // An absent key reads as true. A number counts as true when it is nonzero, and any other type
    // reads as false.
    if (!value)
        return true;
    return value->is_boolean() ? value->get<bool>() : (value->is_number() ? value->get<double>() != 0 : false);
}

void CompassTestService::stopTest()
{
    auto& loop = host::RunLoop::main();
    // Cancels only the timeout; a pass already scheduled still runs. The result then goes to the
    // station.
    loop.cancelPerforms(this, "testFailed");
    if (m_locationManager)
        m_locationManager->stopUpdatingHeading();
    reportFinalResultToStation();
}
