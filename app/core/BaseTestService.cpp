#include "app/core/BaseTestService.h"

#include "app/core/StationReply.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

namespace {

// The one live service of an environment. It holds the service strongly: a running service lives
// until it delivers, whoever else lets it go.
struct LiveServiceSlot {
    std::shared_ptr<BaseTestService> live;
};

LiveServiceSlot& liveServiceSlot() { return host::AppEnvironment::current().singleton<LiveServiceSlot>(); }

host::RunLoop& callingLoop()
{
    host::RunLoop* loop = host::RunLoop::current();
    return loop ? *loop : host::RunLoop::main();
}

} // namespace

BaseTestService::BaseTestService() = default;

BaseTestService::~BaseTestService() = default;

std::shared_ptr<BaseTestService> BaseTestService::liveService() { return liveServiceSlot().live; }

void BaseTestService::setLiveService(std::shared_ptr<BaseTestService> service) { liveServiceSlot().live = std::move(service); }

void BaseTestService::retire(const std::shared_ptr<BaseTestService>& service)
{
    const std::string key = service->m_testItem ? service->m_testItem->jsonKey().value_or("") : std::string();
    LOG_WARN("a new test replaces the running service of \"{}\" that never gave a verdict", key);
    // It gives no verdict and delivers nothing from now on: its flow has already moved on.
    service->m_retired = true;
    service->mHasGotResult = true;
    if (liveServiceSlot().live == service)
        liveServiceSlot().live.reset();
    service->stopTest();
}

bool BaseTestService::robotCheck() const { return station_reply::isRobotCheck(m_robotData); }

std::optional<std::string> BaseTestService::verdictKey(std::optional<TestResultType>) const
{
    return m_testItem ? m_testItem->jsonKey() : std::nullopt;
}

void BaseTestService::handOnVerdict(TestResultCode code, host::Seconds delay)
{
    // The task keeps the service until it has delivered.
    auto self = std::static_pointer_cast<BaseTestService>(shared_from_this());
    callingLoop().postAfter(delay, [self, code] { self->sendTestResult(code); });
}

void BaseTestService::sendTestResult(TestResultCode code)
{
    if (m_retired)
        return;
    auto& live = liveServiceSlot().live;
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
    // A retired service has no verdict: whatever it would report (its stop's {"type": 5} included)
    // would give the station a stale result for an item that runs again.
    if (m_retired) {
        LOG_INFO("a retired service sends nothing to the station");
        return;
    }
    station_reply::post(header, payload);
}

void BaseTestService::passAsMeasured()
{
    if (robotCheck())
        testPassWithType(TestResultType::Station);
    else
        TestVerdicts::testPass();
}

void BaseTestService::failAsMeasured()
{
    if (robotCheck())
        testFailedWithType(TestResultType::Station);
    else
        TestVerdicts::testFailed();
}

void BaseTestService::reportFinalResultToStation()
{
    if (!robotCheck())
        return;
    const auto& item = testItem();
    const nlohmann::json payload = {
        {"type", 5}, {"data", {{"result", item ? item->testResult() : 0}, {"itemId", item ? item->appTestId() : 0}}}};
    sendResToPC(station_reply::headerOf(robotData()), payload);
}
