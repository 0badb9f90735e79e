/*
 * Holds the coverage answer of one phone as typed members, which schema() binds to the JSON keys.
 * DataManager decodes the stored coverage dictionaries into this class and reads three things from
 * it: coverage(), daysLeft(), and element 0 of appCodes(). Each property is a getter that returns
 * a reference or value, paired with a setter that moves the new value in. Strings absent from a
 * decoded dictionary stay empty optionals. The two integers start at 0, purchase starts as a null
 * pointer, and appCodes starts as a null JSON value.
 */
#pragma once
// The coverage (warranty) lookup of one phone: the "data" object of the coverage answer, kept as the
// plain dictionaries "SorvinSurportInfo" and "SorvinSurportInfoAgain". Every property is optional.
#include "app/core/ApplePurchaseModel.h"
#include "app/core/JsonModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The base template is given this class itself; the static schema() below is what ties its members
// to JSON keys.
class AppleCoverageModel : public JsonModelOf<AppleCoverageModel> {
public:
    // Built once, on the first call (see the .cpp).
    static const JsonSchema& schema();

    const std::optional<std::string>& model() const { return m_model; }
    void setModel(std::optional<std::string> v) { m_model = std::move(v); }
    const std::optional<std::string>& identifier() const { return m_identifier; }
    void setIdentifier(std::optional<std::string> v) { m_identifier = std::move(v); }
    // Storage size text, e.g. "128GB".
    const std::optional<std::string>& capacity() const { return m_capacity; }
    void setCapacity(std::optional<std::string> v) { m_capacity = std::move(v); }
    const std::optional<std::string>& color() const { return m_color; }
    void setColor(std::optional<std::string> v) { m_color = std::move(v); }
    const std::optional<std::string>& type() const { return m_type; }
    void setType(std::optional<std::string> v) { m_type = std::move(v); }
    const std::optional<std::string>& number() const { return m_number; }
    void setNumber(std::optional<std::string> v) { m_number = std::move(v); }
    // The sales order number, e.g. "MGLA3CH/A"; its part before "/" ends with the sales region.
    const std::optional<std::string>& order() const { return m_order; }
    void setOrder(std::optional<std::string> v) { m_order = std::move(v); }
    const std::optional<std::string>& network() const { return m_network; }
    void setNetwork(std::optional<std::string> v) { m_network = std::move(v); }
    const std::optional<std::string>& activated() const { return m_activated; }
    void setActivated(std::optional<std::string> v) { m_activated = std::move(v); }
    // Coverage end date "yyyy-MM-dd".
    const std::optional<std::string>& coverage() const { return m_coverage; }
    void setCoverage(std::optional<std::string> v) { m_coverage = std::move(v); }
    const std::optional<std::string>& support() const { return m_support; }
    void setSupport(std::optional<std::string> v) { m_support = std::move(v); }
    const std::optional<std::string>& loaner() const { return m_loaner; }
    void setLoaner(std::optional<std::string> v) { m_loaner = std::move(v); }
    const std::optional<std::string>& appleCare() const { return m_appleCare; }
    void setAppleCare(std::optional<std::string> v) { m_appleCare = std::move(v); }
    const std::optional<std::string>& manufacturer() const { return m_manufacturer; }
    void setManufacturer(std::optional<std::string> v) { m_manufacturer = std::move(v); }
    const std::optional<std::string>& img() const { return m_img; }
    void setImg(std::optional<std::string> v) { m_img = std::move(v); }
    // Days of coverage left. DataManager::getRepairsLeftDays returns it as is.
    std::int64_t daysLeft() const { return m_daysLeft; }
    void setDaysLeft(std::int64_t v) { m_daysLeft = v; }
    // A status number with no range checked here. DataManager::isRepairsExpired counts the stored
    // value 2 as expired, whatever daysLeft says.
    std::int64_t guaranteeInfo() const { return m_guaranteeInfo; }
    void setGuaranteeInfo(std::int64_t v) { m_guaranteeInfo = v; }
    // The purchase record; nothing when absent.
    const ApplePurchaseModelPtr& purchase() const { return m_purchase; }
    void setPurchase(ApplePurchaseModelPtr v) { m_purchase = std::move(v); }
    // The item results the server derived (a JSON array; element 0 carries "appPropertyValue").
    const nlohmann::json& appCodes() const { return m_appCodes; }
    void setAppCodes(nlohmann::json v) { m_appCodes = std::move(v); }

private:
    std::optional<std::string> m_model;
    std::optional<std::string> m_identifier;
    std::optional<std::string> m_capacity;
    std::optional<std::string> m_color;
    std::optional<std::string> m_type;
    std::optional<std::string> m_number;
    std::optional<std::string> m_order;
    std::optional<std::string> m_network;
    std::optional<std::string> m_activated;
    std::optional<std::string> m_coverage;
    std::optional<std::string> m_support;
    std::optional<std::string> m_loaner;
    std::optional<std::string> m_appleCare;
    std::optional<std::string> m_manufacturer;
    std::optional<std::string> m_img;
    // Starts at 0, so nothing in this class tells an absent "daysLeft" apart from a real 0.
    std::int64_t m_daysLeft = 0;
    std::int64_t m_guaranteeInfo = 0;
    // A shared pointer, so copies of this model share one purchase record.
    ApplePurchaseModelPtr m_purchase;
    // A default-constructed nlohmann::json is null. Readers must check is_array() and empty()
    // before indexing element 0, as getRepairsAppValue does.
    nlohmann::json m_appCodes;
};

using AppleCoverageModelPtr = std::shared_ptr<AppleCoverageModel>;
