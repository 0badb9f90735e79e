#include "app/core/BaseTestService.h"

#include "app/core/DataManager.h"
#include "app/core/StationReply.h"
#include "app/core/Util.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

namespace {

// The one live service of an environment. It holds the service strongly: a running service lives
// until it delivers, whoever else lets it go.
struct LiveServiceSlot {
    std::shared_ptr<BaseTestService> live;
};

LiveServiceSlot& slot() { return host::AppEnvironment::current().singleton<LiveServiceSlot>(); }

std::string nowText()
{
    return host::DateFormat::formatTime(host::AppEnvironment::current().clock().wallNow(), "yyyy-MM-dd HH:mm:ss");
}

host::RunLoop& callingLoop()
{
    host::RunLoop* loop = host::RunLoop::current();
    return loop ? *loop : host::RunLoop::main();
}

} // namespace

BaseTestService::BaseTestService() = default;

BaseTestService::~BaseTestService() = default;

std::shared_ptr<BaseTestService> BaseTestService::liveService() { return slot().live; }

void BaseTestService::setLiveService(std::shared_ptr<BaseTestService> service) { slot().live = std::move(service); }

void BaseTestService::retire(const std::shared_ptr<BaseTestService>& service)
{
    const std::string key = service->m_testItem ? service->m_testItem->jsonKey().value_or("") : std::string();
    LOG_WARN("a new test replaces the running service of \"{}\" that never gave a verdict", key);
    // It gives no verdict and delivers nothing from now on: its flow has already moved on.
    service->m_retired = true;
    service->mHasGotResult = true;
    if (slot().live == service)
        slot().live.reset();
    service->stopTest();
}

bool BaseTestService::robotCheck() const { return station_reply::isRobotCheck(m_robotData); }

void BaseTestService::testPass() { testPassAfterDelay(DataManager::delayOfNeedful()); }

void BaseTestService::testPassAfterDelay(host::Seconds delay) { giveVerdict(kTestResultNormal, std::nullopt, delay); }

void BaseTestService::testPassWithType(TestResultType type) { testPassAfterDelay(DataManager::delayOfNeedful(), type); }

void BaseTestService::testPassAfterDelay(host::Seconds delay, TestResultType type)
{
    giveVerdict(kTestResultNormal, type, delay);
}

void BaseTestService::testFailed() { testFailedAfterDelay(DataManager::delayOfNeedful()); }

void BaseTestService::testFailedAfterDelay(host::Seconds delay) { giveVerdict(kTestResultAbnormal, std::nullopt, delay); }

void BaseTestService::testFailedWithType(TestResultType type)
{
    testFailedAfterDelay(DataManager::delayOfNeedful(), type);
}

void BaseTestService::testFailedAfterDelay(host::Seconds delay, TestResultType type)
{
    giveVerdict(kTestResultAbnormal, type, delay);
}

void BaseTestService::testFailed(TestResultCode code) { testFailed(code, DataManager::delayOfNeedful()); }

void BaseTestService::testFailed(TestResultCode code, host::Seconds delay) { giveVerdict(code, std::nullopt, delay); }

void BaseTestService::testFailed(TestResultCode code, TestResultType type)
{
    testFailed(code, DataManager::delayOfNeedful(), type);
}

void BaseTestService::testFailed(TestResultCode code, host::Seconds delay, TestResultType type)
{
    giveVerdict(code, type, delay);
}

void BaseTestService::testNotSupport()
{
    giveVerdict(kTestResultNotSupported, std::nullopt, DataManager::delayOfNeedful());
}

void BaseTestService::giveVerdict(TestResultCode code, std::optional<TestResultType> type, host::Seconds delay)
{
    if (mHasGotResult)
        return;
    mHasGotResult = true;
    if (type)
        saveTestResult(code, *type);
    else
        saveTestResult(code);
    // Delivered on a later turn, never inside the verdict's own call; the task keeps the service.
    auto self = std::static_pointer_cast<BaseTestService>(shared_from_this());
    callingLoop().postAfter(delay, [self, code] { self->sendTestResult(code); });
}

void BaseTestService::saveTestResult(TestResultCode code)
{
    if (!m_testItem || !m_testItem->jsonKey())
        return;
    const std::string& key = *m_testItem->jsonKey();
    Util::enSaveForKeyWithIntValue(key, code);
    DataManager::sharedInstance().saveAppCodeResult(code, key, TestResultType::Test);
    Util::enSaveForKeyWithStringValue("last_check_time", nowText());
}

void BaseTestService::saveTestResult(TestResultCode code, TestResultType type)
{
    if (!m_testItem || !m_testItem->jsonKey())
        return;
    const std::string& key = *m_testItem->jsonKey();
    Util::enSaveForKeyWithIntValue(key, code);
    DataManager::sharedInstance().saveAppCodeResult(code, key, type);
}

void BaseTestService::sendTestResult(TestResultCode code)
{
    if (m_retired)
        return;
    auto& live = slot().live;
    if (live.get() == this)
        live.reset();
    if (m_testItem)
        m_testItem->setTestResult(code);
    // A subclass in station mode reads the item's result here to reply to the station.
    stopTest();
    if (auto delegate = m_delegate.lock())
        delegate->testService(*this, code);
}

void BaseTestService::sendResToPC(const std::vector<std::uint8_t>& header, const nlohmann::json& payload)
{
    station_reply::post(header, payload);
}
