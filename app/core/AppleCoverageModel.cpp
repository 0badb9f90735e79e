/*
 * Builds the JSON schema of the coverage model once and hands out that same object on every call.
 * The schema binds each key of the coverage answer, from "model" to "appCodes", to one member as
 * an optional field. The JSON key is the member's name without the m_ prefix, except that
 * "appleCare" goes to m_appleCare and "img" goes to m_img.
 */
#include "app/core/AppleCoverageModel.h"

const JsonSchema& AppleCoverageModel::schema()
{
    // This is a function-local static, so the optionalField chain runs only on the first call.
    // Every later call returns a reference to the object it built.
    static const JsonSchema s = JsonSchema()
        .optionalField("model", &AppleCoverageModel::m_model)
        .optionalField("identifier", &AppleCoverageModel::m_identifier)
        .optionalField("capacity", &AppleCoverageModel::m_capacity)
        .optionalField("color", &AppleCoverageModel::m_color)
        .optionalField("type", &AppleCoverageModel::m_type)
        .optionalField("number", &AppleCoverageModel::m_number)
        .optionalField("order", &AppleCoverageModel::m_order)
        .optionalField("network", &AppleCoverageModel::m_network)
        .optionalField("activated", &AppleCoverageModel::m_activated)
        .optionalField("coverage", &AppleCoverageModel::m_coverage)
        .optionalField("support", &AppleCoverageModel::m_support)
        .optionalField("loaner", &AppleCoverageModel::m_loaner)
        .optionalField("appleCare", &AppleCoverageModel::m_appleCare)
        .optionalField("manufacturer", &AppleCoverageModel::m_manufacturer)
        .optionalField("img", &AppleCoverageModel::m_img)
        .optionalField("daysLeft", &AppleCoverageModel::m_daysLeft)
        .optionalField("guaranteeInfo", &AppleCoverageModel::m_guaranteeInfo)
        .optionalField("purchase", &AppleCoverageModel::m_purchase)
        .optionalField("appCodes", &AppleCoverageModel::m_appCodes);
    return s;
}
