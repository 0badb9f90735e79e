#pragma once
// The pre-check questions the server may ask before it decides the phone's test items.
#include "app/request/VeltraBaseApi.h"

class ZQGetPrecheckDataApi : public VeltraBaseApi {
public:
    std::string requestUrl() override;
    VeltraRequestSerializerType requestSerializerType() const override { return VeltraRequestSerializerType::JSON; }
    // YES when "data.questions" is a non-empty list; it is then stored as the plain array
    // "ORIGINAL_QUESTION_DATA".
    bool saveResult() override;

    // The downloaded questions (an empty list until a reply).
    const nlohmann::json& questionArray() const { return m_questionArray; }

private:
    nlohmann::json m_questionArray = nlohmann::json::array();
};
