#include "app/identity/IdentityClasses.h"

#include "app/identity/AIReportApi.h"
#include "app/identity/TestReport.h"
#include "app/identity/TestReportResultViewController.h"
#include "app/identity/Touch3DViewController.h"
#include "app/identity/ZQIMEIViewController.h"
#include "app/request/VeltraRequestServices.h"
#include "app/station/ZQStationServices.h"
#include "host/foundation/ClassRegistry.h"

void registerIdentityClasses()
{
    auto& registry = host::ClassRegistry::shared();
    registry.registerClass<TestReportResultViewController>("TestReportResultViewController", "screen");
    registry.registerClass<ZQIMEIViewController>("ZQIMEIViewController", "screen");
    registry.registerClass<Touch3DViewController>("Touch3DViewController", "screen");
}

void installIdentityServices()
{
    VeltraRequestServices::current().reportParams = [] { return TestReport().uni_reportParams(); };
    auto& station = ZQStationServices::current();
    station.aiReport = [] { return TestReport().aiReport(); };
    station.sendAiReport = [](const nlohmann::json& body, std::function<void(bool, bool)> done) {
        auto api = AIReportApi::initWith(body);
        api->start(
            [done](VeltraBaseApi& request) {
                bool saved = request.saveResult();
                if (done)
                    done(true, saved);
            },
            [done](VeltraBaseApi&) {
                if (done)
                    done(false, false);
            });
    };
}
