#pragma once
// One entry of the results list: an item's result with who decided it, when, and its pictures.
// The report sends the same entries to the server as its "codes", so the JSON keys are the server's.
// Every property is required when a stored list is decoded.
#include "app/core/AppCodeResource.h"
#include "app/core/JsonModel.h"

#include <cstdint>
#include <string>
#include <vector>

class AppCodeResultModel : public JsonModelOf<AppCodeResultModel> {
public:
    static const JsonSchema& schema();

    // The item key ("Telephony" is kept as "Telephony.Status").
    const std::string& appPricePropertyCode() const { return m_appPricePropertyCode; }
    void setAppPricePropertyCode(std::string code) { m_appPricePropertyCode = std::move(code); }
    // The result code.
    std::int64_t appPricePropertyValue() const { return m_appPricePropertyValue; }
    void setAppPricePropertyValue(std::int64_t value) { m_appPricePropertyValue = value; }
    const std::string& url() const { return m_url; }
    void setUrl(std::string url) { m_url = std::move(url); }
    // The result type (1 the test, 2 the operator, 3 the station).
    std::int64_t type() const { return m_type; }
    void setType(std::int64_t type) { m_type = type; }
    const std::vector<AppCodeResourcePtr>& resources() const { return m_resources; }
    void setResources(std::vector<AppCodeResourcePtr> resources) { m_resources = std::move(resources); }
    // Milliseconds since 1970 of the last change, a whole number.
    double inspectionDt() const { return m_inspectionDt; }
    void setInspectionDt(double ms) { m_inspectionDt = ms; }

private:
    std::string m_appPricePropertyCode;
    std::int64_t m_appPricePropertyValue = 0;
    std::string m_url;
    std::int64_t m_type = 0;
    std::vector<AppCodeResourcePtr> m_resources;
    double m_inspectionDt = 0;
};

using AppCodeResultModelPtr = std::shared_ptr<AppCodeResultModel>;
