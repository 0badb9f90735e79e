/*
 * Looks an operator up by number. The number is AES-encrypted, percent-escaped and sent as
 * employeeNo, and a 200 reply's "data.id" then replaces the stored number. Signing reuses the
 * product-id request's query scheme.
 */
#include "app/request/GetEmployeeInfoApi.h"

#include "app/core/AESUtil.h"
#include "app/core/StringCategory.h"
#include "app/request/GetProductIdApi.h"
#include "host/foundation/Log.h"

std::string GetEmployeeInfoApi::requestUrl()
{
    // If encryption fails, an empty employeeNo is sent rather than the request failing.
    auto encrypted = AESUtil::aesEncrypt(m_employeeId).value_or("");
    return getOPTBaseRequestURL() + "/observer/simple" + "?employeeNo=" + StringCategory::URLEncodedString(encrypted);
}

bool GetEmployeeInfoApi::saveResult()
{
    LOG_INFO("获取员工工号{}--->{}", maskedUrl(), maskedResponse());
    const auto& data = responseValue("data");
    if (responseCode() != 200 || data.is_null())
        return false;
    // An explicit null keeps the number that was asked for; a reply without "id" leaves none.
    if (!data.is_object() || !data.contains("id")) {
        m_employeeId.clear();
        return true;
    }
    const auto& id = data["id"];
    if (!id.is_null())
        m_employeeId = id.is_string() ? id.get<std::string>() : id.dump();
    return true;
}

std::string GetEmployeeInfoApi::getSignWithParams(const nlohmann::json& params)
{
    return GetProductIdApi::getSignWithParams(params);
}
