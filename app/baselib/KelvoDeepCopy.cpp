/*
 * Copies model collections element by element through a helper that rebuilds each model from its
 * own JSON, keeping keys and order.
 */
#include "app/baselib/KelvoDeepCopy.h"

namespace {

JsonModelPtr rebuilt(const JsonModelPtr& model)
{
    if (!model)
        return model;
    JsonModelPtr copy = model->newModel();
    // A null new model or a failed JSON update falls back to sharing the original pointer.
    if (!copy || !copy->updateFromJson(model->toJson()).ok())
        return model;
    return copy;
}

} // namespace

std::vector<JsonModelPtr> kelvoDeepCopy(const std::vector<JsonModelPtr>& models)
{
    std::vector<JsonModelPtr> copies;
    copies.reserve(models.size());
    for (const auto& model : models)
        copies.push_back(rebuilt(model));
    return copies;
}

std::map<std::string, JsonModelPtr> kelvoDeepCopy(const std::map<std::string, JsonModelPtr>& models)
{
    std::map<std::string, JsonModelPtr> copies;
    for (const auto& [key, model] : models)
        copies.emplace(key, rebuilt(model));
    return copies;
}
