#pragma once
// The gateway's answer to an upload callback, relayed by the object storage to the uploader.
#include "app/core/JsonModel.h"
#include "app/request/ResultDataModel.h"

#include <cstdint>
#include <optional>
#include <string>

class UploadImageResultModel : public JsonModelOf<UploadImageResultModel> {
public:
    static const JsonSchema& schema();

    std::int64_t code() const { return m_code; }
    void setCode(std::int64_t v) { m_code = v; }
    const std::optional<std::string>& resultMessage() const { return m_resultMessage; }
    void setResultMessage(std::optional<std::string> v) { m_resultMessage = std::move(v); }
    const ResultDataModelPtr& data() const { return m_data; }
    void setData(ResultDataModelPtr v) { m_data = std::move(v); }

    // data.url when it begins with "http" (what the uploading screens accept).
    std::optional<std::string> acceptedUrl() const;

private:
    std::int64_t m_code = 0;
    std::optional<std::string> m_resultMessage;
    ResultDataModelPtr m_data;
};

using UploadImageResultModelPtr = std::shared_ptr<UploadImageResultModel>;
