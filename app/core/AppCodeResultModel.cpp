/*
 * Builds the results-list entry's schema once. All six fields are required, so a stored entry
 * lacking any of them, including its list of picture models, does not decode.
 */
#include "app/core/AppCodeResultModel.h"

const JsonSchema& AppCodeResultModel::schema()
{
    static const JsonSchema s =
        JsonSchema()
            .requiredField("appPricePropertyCode", &AppCodeResultModel::m_appPricePropertyCode)
            .requiredField("appPricePropertyValue", &AppCodeResultModel::m_appPricePropertyValue)
            .requiredField("url", &AppCodeResultModel::m_url)
            .requiredField("type", &AppCodeResultModel::m_type)
            .requiredField("resources", &AppCodeResultModel::m_resources)
            .requiredField("inspectionDt", &AppCodeResultModel::m_inspectionDt);
    return s;
}
