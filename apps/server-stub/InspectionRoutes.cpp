#include "InspectionRoutes.h"

#include "StubServer.h"

namespace stub {

void installInspectionRoutes(StubServer& stub)
{
    // Paths the application writes with a leading "/" arrive with two slashes after the service path;
    // the servers take both forms.
    const std::string app = "/opt-app-service/";
    stub.routeFixture("POST", app + "channel/match", "gateway/channel_match");
    stub.routeFixture("GET", "/opt-app-service/+app/trace/get-trace-id", "gateway/trace_id");
    stub.routeFixture("GET", app + "inspection-version-info", "gateway/version_info");
    stub.routeFixture("POST", app + "inspection-model-mapping/match-by-rules", "gateway/model_match");
    stub.routeFixture("POST", app + "app-property-name", "gateway/app_codes");
    stub.routeFixture("GET", app + "channel/app", "gateway/channel_list");
    stub.routeFixture("GET", app + "bypass-question/detail", "gateway/precheck_questions");
    stub.routeFixture("POST", app + "bypass-question/match", "gateway/precheck_match");

    stub.routeFixture("POST", app + "create-report", "gateway/create_report");
    stub.routeFixture("GET", "/opt-app-service/+observer/simple", "gateway/employee");
    stub.routeFixture("GET", app + "model-number/get-by-imei", "gateway/model_number");
    stub.routeFixture("POST", app + "lumara/match", "gateway/mirror_support");
    stub.routeFixture("GET", app + "inspection/product-in-ai/check", "gateway/station_support");
    stub.routeFixture("GET", app + "check-imei", "gateway/check_imei");
    stub.routeFixture("POST", app + "product-sim-count/match", "gateway/sim_count");
    stub.routeFixture("POST", "/(opt-app-service|servicefactory)/check-abnormal-app-code", "gateway/recheck");

    stub.routeFixture("POST", "/opt-query/apple/coverage", "query/apple_coverage");
}

} // namespace stub
