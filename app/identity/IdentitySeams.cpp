/*
 * Installs TestReportStationReports as the ZQStationReports seam. The station gets its AI report
 * from a fresh TestReport, and sendAiReport posts the body through AIReportApi.
 */
#include "app/identity/IdentitySeams.h"

#include "app/core/AppSeam.h"
#include "app/identity/AIReportApi.h"
#include "app/identity/TestReport.h"
#include "app/station/ZQStationReports.h"

namespace {

// The station's finish files the report builder's station report.
class TestReportStationReports : public ZQStationReports {
public:
    nlohmann::json aiReport() override { return TestReport().aiReport(); }

    void sendAiReport(const nlohmann::json& body, Done done) override
    {
        auto api = AIReportApi::initWith(body);
        api->start(
            [done](VeltraBaseApi& request) {
                // done gets (true, saved) when the request completes, where saved is whether
                // saveResult accepted the answer; a failed request gives (false, false).
                bool saved = request.saveResult();
                if (done)
                    done(true, saved);
            },
            [done](VeltraBaseApi&) {
                if (done)
                    done(false, false);
            });
    }
};

} // namespace

void installIdentitySeams() { AppSeam<ZQStationReports>::install(std::make_shared<TestReportStationReports>()); }
