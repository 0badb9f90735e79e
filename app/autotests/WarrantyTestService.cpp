#include "app/autotests/WarrantyTestService.h"

#include "app/core/DataManager.h"
#include "app/request/GetAppleCoverageApi.h"
#include "host/foundation/Log.h"

void WarrantyTestService::loadWarrantyStatus()
{
    LOG_INFO("尝试获取保修-{}", m_retryCount);
    auto api = std::make_shared<GetAppleCoverageApi>();
    std::weak_ptr<WarrantyTestService> weak = sharedAs<WarrantyTestService>();
    api->start(
        [weak](VeltraBaseApi& request) {
            auto self = weak.lock();
            if (!self)
                return;
            auto& coverage = static_cast<GetAppleCoverageApi&>(request);
            if (!coverage.saveResult()) {
                // A refused device has been told so by the request; asking again changes nothing.
                if (!coverage.isBlackDevice())
                    self->attemptFailed();
                return;
            }
            auto record = coverage.takeCoverageAnswer();
            auto first = record ? GetAppleCoverageApi::firstAppCode(*record) : std::nullopt;
            if (!first) {
                // The answer holds no item result: the coverage record is kept, nothing is recorded,
                // and the item is unknown.
                LOG_WARN("保修：the coverage answer holds no item result");
                self->sendTestResult(kTestResultUntested);
                return;
            }
            // Into the results list only; the encrypted store's int is the quality-check screen's.
            DataManager::sharedInstance().saveAppCodeResult(first->appPropertyValue, first->appPropertyCode,
                                                            TestResultType::Test);
            self->sendTestResult(static_cast<TestResultCode>(first->appPropertyValue));
        },
        [weak](VeltraBaseApi&) {
            if (auto self = weak.lock())
                self->attemptFailed();
        });
}

void WarrantyTestService::attemptFailed()
{
    if (m_retryCount > 1) {
        sendTestResult(kTestResultUntested);
        return;
    }
    ++m_retryCount;
    loadWarrantyStatus();
}
