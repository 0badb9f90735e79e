/*
 * Describes how the coverage record's JSON keys map onto its members.
 */
#include "app/core/SorvinModel.h"

const JsonSchema& SorvinModel::schema()
{
    // Built once, on the first call, as a function-local static whose initialization C++ makes
    // thread-safe. Every key is the member's name without the m_ prefix, and all seventeen are
    // registered as optional.
    static const JsonSchema s = JsonSchema()
        .optionalField("name", &SorvinModel::m_name)
        .optionalField("imei", &SorvinModel::m_imei)
        .optionalField("sn", &SorvinModel::m_sn)
        .optionalField("color", &SorvinModel::m_color)
        .optionalField("capacity", &SorvinModel::m_capacity)
        .optionalField("isLoaner", &SorvinModel::m_isLoaner)
        .optionalField("activated", &SorvinModel::m_activated)
        .optionalField("activatedTime", &SorvinModel::m_activatedTime)
        .optionalField("telephoneSupport", &SorvinModel::m_telephoneSupport)
        .optionalField("telephoneEndDate", &SorvinModel::m_telephoneEndDate)
        .optionalField("telephoneLeftDays", &SorvinModel::m_telephoneLeftDays)
        .optionalField("repairsService", &SorvinModel::m_repairsService)
        .optionalField("repairsEndDate", &SorvinModel::m_repairsEndDate)
        .optionalField("repairsLeftDays", &SorvinModel::m_repairsLeftDays)
        .optionalField("appleCare", &SorvinModel::m_appleCare)
        .optionalField("replacedDo", &SorvinModel::m_replacedDo)
        .optionalField("replacedBe", &SorvinModel::m_replacedBe);
    // Returned by reference; the one instance lives until program exit.
    return s;
}
