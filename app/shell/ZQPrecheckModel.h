#pragma once
// One pre-check question as the server sends it ({"questionId", "question", "options", "questionDes"},
// each optional) with the operator's answer and its place in the questionnaire. A numeric id is kept
// as text, so that it goes back to the server and into the store as the same text.
#include "app/core/JsonModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZQPrecheckModel : public JsonModelOf<ZQPrecheckModel> {
public:
    static const JsonSchema& schema();

    // Five fixed questions (texts in questionDes), the first shown and focused. The questionnaire
    // itself asks the server's questions; this list is kept for screens that want a default.
    static std::vector<std::shared_ptr<ZQPrecheckModel>> getCheckQuestionArray();

    std::optional<std::string> questionId;
    std::optional<std::string> question;
    std::optional<std::vector<std::string>> options;
    std::optional<std::string> questionDes;
    // The chosen option's text.
    std::optional<std::string> result;
    // Not from the server.
    unsigned index = 0;
    bool isShow = false;
    bool isFocused = false;

    bool hasResult() const { return result && !result->empty(); }
};

using ZQPrecheckModelPtr = std::shared_ptr<ZQPrecheckModel>;
