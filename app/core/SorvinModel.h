/*
 * Holds one coverage record as plain fields with a getter and setter each, plus the static schema
 * that ties each field to its JSON key. Text fields are optional strings that hold nothing until
 * set. The flags and day counts are plain values that start at false or 0, so for them an unset
 * value and a real false or 0 read the same. Records are shared through SorvinModelPtr.
 */
#pragma once
// The coverage lookup result of one device as inspection data reads it to choose the repair-coverage
// end date. Every property is optional.
#include "app/core/JsonModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The class names itself as the template argument of its base.
class SorvinModel : public JsonModelOf<SorvinModel> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& name() const { return m_name; }
    // Setters take the value by copy and move it in, so callers can pass an rvalue without a
    // second copy.
    void setName(std::optional<std::string> v) { m_name = std::move(v); }
    const std::optional<std::string>& imei() const { return m_imei; }
    void setImei(std::optional<std::string> v) { m_imei = std::move(v); }
    const std::optional<std::string>& sn() const { return m_sn; }
    void setSn(std::optional<std::string> v) { m_sn = std::move(v); }
    const std::optional<std::string>& color() const { return m_color; }
    void setColor(std::optional<std::string> v) { m_color = std::move(v); }
    const std::optional<std::string>& capacity() const { return m_capacity; }
    void setCapacity(std::optional<std::string> v) { m_capacity = std::move(v); }
    // False both when the record says so and when it was never set.
    bool isLoaner() const { return m_isLoaner; }
    void setIsLoaner(bool v) { m_isLoaner = v; }
    bool activated() const { return m_activated; }
    void setActivated(bool v) { m_activated = v; }
    const std::optional<std::string>& activatedTime() const { return m_activatedTime; }
    void setActivatedTime(std::optional<std::string> v) { m_activatedTime = std::move(v); }
    const std::optional<std::string>& telephoneSupport() const { return m_telephoneSupport; }
    void setTelephoneSupport(std::optional<std::string> v) { m_telephoneSupport = std::move(v); }
    const std::optional<std::string>& telephoneEndDate() const { return m_telephoneEndDate; }
    void setTelephoneEndDate(std::optional<std::string> v) { m_telephoneEndDate = std::move(v); }
    // Day count as a 32-bit integer; 0 until set.
    std::int32_t telephoneLeftDays() const { return m_telephoneLeftDays; }
    void setTelephoneLeftDays(std::int32_t v) { m_telephoneLeftDays = v; }
    // "UNKNOWN" when the lookup could not tell.
    const std::optional<std::string>& repairsService() const { return m_repairsService; }
    void setRepairsService(std::optional<std::string> v) { m_repairsService = std::move(v); }
    const std::optional<std::string>& repairsEndDate() const { return m_repairsEndDate; }
    void setRepairsEndDate(std::optional<std::string> v) { m_repairsEndDate = std::move(v); }
    std::int32_t repairsLeftDays() const { return m_repairsLeftDays; }
    void setRepairsLeftDays(std::int32_t v) { m_repairsLeftDays = v; }
    const std::optional<std::string>& appleCare() const { return m_appleCare; }
    void setAppleCare(std::optional<std::string> v) { m_appleCare = std::move(v); }
    // Both replacement flags start false.
    bool replacedDo() const { return m_replacedDo; }
    void setReplacedDo(bool v) { m_replacedDo = v; }
    bool replacedBe() const { return m_replacedBe; }
    void setReplacedBe(bool v) { m_replacedBe = v; }

private:
    // Every optional string starts with no value, which is distinct from a set but empty text.
    std::optional<std::string> m_name;
    std::optional<std::string> m_imei;
    std::optional<std::string> m_sn;
    std::optional<std::string> m_color;
    std::optional<std::string> m_capacity;
    // Default member initializers keep the non-optional fields defined on a default-constructed
    // record.
    bool m_isLoaner = false;
    bool m_activated = false;
    std::optional<std::string> m_activatedTime;
    std::optional<std::string> m_telephoneSupport;
    std::optional<std::string> m_telephoneEndDate;
    std::int32_t m_telephoneLeftDays = 0;
    std::optional<std::string> m_repairsService;
    std::optional<std::string> m_repairsEndDate;
    // Starts at 0, the same as telephoneLeftDays.
    std::int32_t m_repairsLeftDays = 0;
    std::optional<std::string> m_appleCare;
    bool m_replacedDo = false;
    bool m_replacedBe = false;
};

using SorvinModelPtr = std::shared_ptr<SorvinModel>;
