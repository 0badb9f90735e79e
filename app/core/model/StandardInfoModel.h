/*
 * Models one inspection standard tied to a property name and value. It holds a status, creator and
 * updater ids, a reminder time as a number and as text, a property number, the standard's text,
 * and its ranges as text. schema() serves JSON, while encodeWithCoder and initWithCoder form the
 * archive pair.
 */
#pragma once
// One inspection standard. Besides JSON it has a keyed archive of four of its values.
#include "app/core/JsonModel.h"

#include <cstdint>
#include <optional>
#include <string>

class StandardInfoModel : public JsonModelOf<StandardInfoModel> {
public:
    static const JsonSchema& schema();

    // The keyed archive: "inspectionStandardInfo", "propertyNameId", "propertyValueId" and
    // "startRemindTime"; the other values are not archived.
    nlohmann::json encodeWithCoder() const;
    // A model from an archive; values missing from it or of another type stay at their defaults.
    static std::shared_ptr<StandardInfoModel> initWithCoder(const nlohmann::json& archive);

    std::int32_t id() const { return m_id; }
    void setId(std::int32_t v) { m_id = v; }
    std::int32_t propertyNameId() const { return m_propertyNameId; }
    void setPropertyNameId(std::int32_t v) { m_propertyNameId = v; }
    std::int32_t propertyValueId() const { return m_propertyValueId; }
    void setPropertyValueId(std::int32_t v) { m_propertyValueId = v; }
    std::int32_t status() const { return m_status; }
    void setStatus(std::int32_t v) { m_status = v; }
    std::int32_t createBy() const { return m_createBy; }
    void setCreateBy(std::int32_t v) { m_createBy = v; }
    std::int32_t updateBy() const { return m_updateBy; }
    void setUpdateBy(std::int32_t v) { m_updateBy = v; }
    // The only 64-bit member, so an archive round trip keeps its full width.
    std::int64_t startRemindTime() const { return m_startRemindTime; }
    void setStartRemindTime(std::int64_t v) { m_startRemindTime = v; }
    const std::optional<std::string>& inspectionStandardPropertyNo() const { return m_inspectionStandardPropertyNo; }
    void setInspectionStandardPropertyNo(std::optional<std::string> v) { m_inspectionStandardPropertyNo = std::move(v); }
    const std::optional<std::string>& inspectionStandardInfo() const { return m_inspectionStandardInfo; }
    void setInspectionStandardInfo(std::optional<std::string> v) { m_inspectionStandardInfo = std::move(v); }
    // A separate text form of the reminder; setting one of the two reminder members does not
    // update the other.
    const std::optional<std::string>& startRemindDt() const { return m_startRemindDt; }
    void setStartRemindDt(std::optional<std::string> v) { m_startRemindDt = std::move(v); }
    const std::optional<std::string>& inspectionStandardRanges() const { return m_inspectionStandardRanges; }
    void setInspectionStandardRanges(std::optional<std::string> v) { m_inspectionStandardRanges = std::move(v); }

private:
    // Integers start at 0 and strings absent, which is also what initWithCoder leaves for any key
    // it cannot read.
    std::int32_t m_id = 0;
    std::int32_t m_propertyNameId = 0;
    std::int32_t m_propertyValueId = 0;
    std::int32_t m_status = 0;
    std::int32_t m_createBy = 0;
    std::int32_t m_updateBy = 0;
    std::int64_t m_startRemindTime = 0;
    std::optional<std::string> m_inspectionStandardPropertyNo;
    // The only string member that the archive carries.
    std::optional<std::string> m_inspectionStandardInfo;
    std::optional<std::string> m_startRemindDt;
    std::optional<std::string> m_inspectionStandardRanges;
};

using StandardInfoModelPtr = std::shared_ptr<StandardInfoModel>;
