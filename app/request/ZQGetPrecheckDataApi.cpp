/*
 * Downloads the pre-check questions and keeps them on the object and, when there are any, in the
 * plain settings.
 */
#include "app/request/ZQGetPrecheckDataApi.h"

#include "app/core/Util.h"
#include "host/foundation/Log.h"

std::string ZQGetPrecheckDataApi::requestUrl() { return getOPTBaseRequestURL() + "bypass-question/detail"; }

bool ZQGetPrecheckDataApi::saveResult()
{
    LOG_INFO("{}->{}", maskedUrl(), maskedResponse());
    if (responseCode() != 200)
        return false;
    const auto& questions = responseValue("data.questions");
    if (!questions.is_array()) {
        LOG_INFO("数据解析出错");
        return false;
    }
    // The list is kept even when it is empty, so questionArray then holds [] and the call returns
    // false.
    m_questionArray = questions;
    if (questions.empty())
        return false;
    Util::saveForKeyWithArray("ORIGINAL_QUESTION_DATA", questions);
    return true;
}
