/*
 * Gives StandardInfoModel two ways to become data: the JSON table in schema(), with eleven
 * optional keys, and a smaller keyed archive written by encodeWithCoder and read by initWithCoder.
 * The archive holds only four values. A model passed through encodeWithCoder and then
 * initWithCoder comes back with those four, and every other member at its default.
 */
#include "app/core/model/StandardInfoModel.h"

const JsonSchema& StandardInfoModel::schema()
{
    using M = StandardInfoModel;
    static const JsonSchema s = JsonSchema()
        .optionalField("id", &M::m_id)
        .optionalField("propertyNameId", &M::m_propertyNameId)
        .optionalField("propertyValueId", &M::m_propertyValueId)
        .optionalField("status", &M::m_status)
        .optionalField("createBy", &M::m_createBy)
        .optionalField("updateBy", &M::m_updateBy)
        .optionalField("startRemindTime", &M::m_startRemindTime)
        .optionalField("inspectionStandardPropertyNo", &M::m_inspectionStandardPropertyNo)
        .optionalField("inspectionStandardInfo", &M::m_inspectionStandardInfo)
        .optionalField("startRemindDt", &M::m_startRemindDt)
        .optionalField("inspectionStandardRanges", &M::m_inspectionStandardRanges);
    return s;
}

nlohmann::json StandardInfoModel::encodeWithCoder() const
{
    nlohmann::json archive = nlohmann::json::object();
    // An absent text leaves the key out rather than writing null. The three numbers are written
    // even when they are 0.
    if (m_inspectionStandardInfo)
        archive["inspectionStandardInfo"] = *m_inspectionStandardInfo;
    archive["propertyNameId"] = m_propertyNameId;
    archive["propertyValueId"] = m_propertyValueId;
    archive["startRemindTime"] = m_startRemindTime;
    return archive;
}

std::shared_ptr<StandardInfoModel> StandardInfoModel::initWithCoder(const nlohmann::json& archive)
{
    auto model = std::make_shared<StandardInfoModel>();
    // Anything but an object, such as null or an array, yields a model with every member at its
    // default.
    if (!archive.is_object())
        return model;
    if (auto it = archive.find("inspectionStandardInfo"); it != archive.end() && it->is_string())
        model->m_inspectionStandardInfo = it->get<std::string>();
    // The value is read at 64 bits and cast to the 32-bit member.
    if (auto it = archive.find("propertyNameId"); it != archive.end() && it->is_number_integer())
        model->m_propertyNameId = static_cast<std::int32_t>(it->get<std::int64_t>());
    if (auto it = archive.find("propertyValueId"); it != archive.end() && it->is_number_integer())
        model->m_propertyValueId = static_cast<std::int32_t>(it->get<std::int64_t>());
    if (auto it = archive.find("startRemindTime"); it != archive.end() && it->is_number_integer())
        model->m_startRemindTime = it->get<std::int64_t>();
    return model;
}
