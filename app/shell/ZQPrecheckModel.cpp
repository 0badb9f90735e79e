/*
 * Maps the pre-check question JSON fields onto the model, and builds a fixed default list of five
 * questions.
 */
#include "app/shell/ZQPrecheckModel.h"

const JsonSchema& ZQPrecheckModel::schema()
{
    // The schema is built once, on the first call, and shared after that. index, isShow and
    // isFocused are not mapped and keep their defaults.
    static const JsonSchema s = JsonSchema()
                                    .optionalField("questionId", &ZQPrecheckModel::questionId)
                                    .optionalField("question", &ZQPrecheckModel::question)
                                    .optionalField("options", &ZQPrecheckModel::options)
                                    .optionalField("questionDes", &ZQPrecheckModel::questionDes)
                                    .optionalField("result", &ZQPrecheckModel::result);
    return s;
}

std::vector<ZQPrecheckModelPtr> ZQPrecheckModel::getCheckQuestionArray()
{
    static const char* const texts[] = {
        "1. 外壳是否有任意的碎裂/缺失",
        "2. 听筒与耳机孔内是否有明显的变形/凹陷/破损",
        "3. 屏幕外观是否有任意碎裂/凹陷",
        "4. 屏幕外观是否有非官方的刻字/符号",
        "5. 屏幕显示是否有明显源液/断线/错乱/闪烁/不显示",
    };
    // Each text goes into questionDes. The id, question and options stay empty, and index stays 0.
    std::vector<ZQPrecheckModelPtr> list;
    for (const char* text : texts) {
        auto model = std::make_shared<ZQPrecheckModel>();
        model->questionDes = text;
        list.push_back(std::move(model));
    }
    list.front()->isShow = true;
    list.front()->isFocused = true;
    return list;
}
