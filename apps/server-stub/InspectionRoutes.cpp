#include "InspectionRoutes.h"

#include "StubServer.h"

#include "host/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <set>

namespace stub {

namespace {

// Puts the product's name and id where the fixture says "{{model_name}}" and "{{product_id}}" (a
// fixture replaced by a test keeps what it gives).
void fillProduct(nlohmann::json& value, const std::string& name, const nlohmann::json& id)
{
    if (value.is_string() && value.get_ref<const std::string&>() == "{{model_name}}")
        value = name;
    else if (value.is_string() && value.get_ref<const std::string&>() == "{{product_id}}")
        value = id;
    else if (value.is_structured())
        for (auto& member : value)
            fillProduct(member, name, id);
}

// The products table (gateway/products): product name -> {"productId", "items"}, "*" for every product
// it does not name. "items" are the item codes only the products naming them are offered (3D Touch on
// the phones with force touch): the business configures its item list per product, and a phone is
// never asked to test a part it does not have.
nlohmann::json products(StubServer& stub)
{
    auto table = stub.fixtures().load("gateway/products");
    return table.ok() && table->is_object() ? *table : nlohmann::json::object();
}

nlohmann::json productOf(const nlohmann::json& table, const std::string& name)
{
    if (table.contains(name) && table[name].is_object())
        return table[name];
    if (table.contains("*") && table["*"].is_object())
        return table["*"];
    return nlohmann::json::object();
}

// The model match as the business's server answers it: the product of the phone's model identifier
// from the table of configured models, or "not configured" for an identifier it does not know.
void handleModelMatch(StubServer& stub, const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response)
{
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    std::string identifier;
    if (body.is_object() && body.contains("DeviceInfo_Model") && body["DeviceInfo_Model"].is_string())
        identifier = body["DeviceInfo_Model"].get<std::string>();
    auto names = stub.fixtures().load("gateway/model_names");
    std::string name;
    if (names.ok() && names->is_object() && names->contains(identifier) && (*names)[identifier].is_string())
        name = (*names)[identifier].get<std::string>();
    if (name.empty()) {
        LOG_INFO("server-stub: no product for the model identifier \"{}\"", identifier);
        stub.replyWithFixture(request, response, "gateway/model_unmatched");
        return;
    }
    auto fixture = stub.fixtures().load("gateway/model_match");
    if (!fixture.ok()) {
        stub.replyWithFixture(request, response, "gateway/model_match");
        return;
    }
    fillProduct(*fixture, name, productOf(products(stub), name).value("productId", nlohmann::json()));
    // Rendered like every fixture, against this request.
    stub.replyWithJson(request, response, *fixture);
}

// The item codes for the product the request names ("productId"): the item list, less the codes that
// the products table keeps for other products.
void handleAppCodes(StubServer& stub, const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response)
{
    auto fixture = stub.fixtures().load("gateway/app_codes");
    if (!fixture.ok() || !fixture->is_object() || !fixture->contains("data") || !(*fixture)["data"].is_array()) {
        stub.replyWithFixture(request, response, "gateway/app_codes");
        return;
    }
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    const auto asked = body.is_object() && body.contains("productId") ? body["productId"] : nlohmann::json();
    std::set<std::string> kept, own;
    const auto table = products(stub);
    for (const auto& [name, product] : table.items()) {
        if (!product.is_object() || !product.contains("items") || !product["items"].is_array())
            continue;
        const bool asking = !asked.is_null() && product.value("productId", nlohmann::json()) == asked;
        for (const auto& code : product["items"])
            if (code.is_string())
                (asking ? own : kept).insert(code.get<std::string>());
    }
    auto& data = (*fixture)["data"];
    nlohmann::json offered = nlohmann::json::array();
    for (auto& entry : data) {
        const bool named = entry.is_object() && entry.contains("code") && entry["code"].is_string();
        const auto code = named ? entry["code"].get<std::string>() : std::string();
        if (!kept.contains(code) || own.contains(code))
            offered.push_back(std::move(entry));
    }
    data = std::move(offered);
    stub.replyWithJson(request, response, *fixture);
}

} // namespace

void installInspectionRoutes(StubServer& stub)
{
    // Paths the application writes with a leading "/" arrive with two slashes after the service path;
    // the servers take both forms.
    const std::string app = "/opt-app-service/";
    stub.routeFixture("POST", app + "channel/match", "gateway/channel_match");
    stub.routeFixture("GET", "/opt-app-service/+app/trace/get-trace-id", "gateway/trace_id");
    stub.route("POST", app + "inspection-model-mapping/match-by-rules",
               [&stub](const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response) {
                   handleModelMatch(stub, request, response);
               });
    stub.route("POST", app + "app-property-name",
               [&stub](const host::net::HttpServerRequest& request, host::net::HttpServerResponse& response) {
                   handleAppCodes(stub, request, response);
               });
    stub.routeFixture("GET", app + "channel/app", "gateway/channel_list");
    stub.routeFixture("GET", app + "bypass-question/detail", "gateway/precheck_questions");

    stub.routeFixture("POST", app + "create-report", "gateway/create_report");
    stub.routeFixture("GET", app + "model-number/get-by-imei", "gateway/model_number");
    stub.routeFixture("POST", app + "lumara/match", "gateway/mirror_support");
    stub.routeFixture("GET", app + "inspection/product-in-ai/check", "gateway/station_support");
    stub.routeFixture("GET", app + "check-imei", "gateway/check_imei");
    stub.routeFixture("POST", app + "product-sim-count/match", "gateway/sim_count");
    stub.routeFixture("POST", "/(opt-app-service|servicefactory)/check-abnormal-app-code", "gateway/recheck");

    stub.routeFixture("POST", "/opt-query/apple/coverage", "query/apple_coverage");

    // The station networks of the operational centre (the pairing screen joins one of them).
    stub.routeFixture("GET", "/creative-inspection-server/kelvo-gateway/machine/all-wifi-info-by-operation-center-id",
                      "gateway/station_wifi");

    // The cellular item's probe of the gateway (its answer is not read), and the two public sites the
    // item falls back on, which tests and the main job point at the stub.
    stub.routeFixture("GET", "/(opt-app-service|servicefactory)/cms/othersetting", "gateway/other_setting");
    for (const char* site : {"search", "shop"}) {
        stub.route("GET", std::string("/public-site/") + site + "/?",
                   [site](const host::net::HttpServerRequest&, host::net::HttpServerResponse& response) {
                       response.setContent(std::string("<!DOCTYPE html><html><head><title>") + site +
                                               "</title></head><body></body></html>",
                                           "text/html; charset=utf-8");
                   });
    }
}

} // namespace stub
