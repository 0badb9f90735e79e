/*
 * Declares the optional keys of the upload-callback answer and picks out the usable URL.
 */
#include "app/request/UploadImageResultModel.h"

const JsonSchema& UploadImageResultModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .optionalField("code", &UploadImageResultModel::m_code)
                                    .optionalField("resultMessage", &UploadImageResultModel::m_resultMessage)
                                    .optionalField("data", &UploadImageResultModel::m_data);
    return s;
}

std::optional<std::string> UploadImageResultModel::acceptedUrl() const
{
    if (!m_data || !m_data->url() || m_data->url()->rfind("http", 0) != 0)
        return std::nullopt;
    return m_data->url();
}
