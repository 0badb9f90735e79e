/*
 * Builds the model's copy and key-value access on the JSON model's property table. Unknown keys
 * and failed conversions are logged at debug level and are never reported to the caller.
 */
#include "app/baselib/KelvoBaseModel.h"

#include "app/baselib/KelvoClassName.h"
#include "host/foundation/Log.h"

const JsonSchema& KelvoBaseModel::schema()
{
    static const JsonSchema s;
    return s;
}

JsonModelPtr KelvoBaseModel::deepCopy() const
{
    JsonModelPtr copy = newModel();
    // If the new instance cannot load the JSON form, copyModel is used instead, so a copy is still
    // returned.
    if (!copy->updateFromJson(toJson()).ok())
        return copyModel();
    return copy;
}

void KelvoBaseModel::setValueForKey(std::string_view key, const nlohmann::json& value)
{
    if (!hasProperty(key)) {
        // The platform's plain console log, not the log file.
        LOG_DEBUG("{} set undefine key:{}", modelClassName(), key);
        return;
    }
    // The failure reason is logged, and the call returns nothing either way.
    auto set = setValueForProperty(key, value);
    if (!set.ok())
        LOG_DEBUG("{} set key:{} failed: {}", modelClassName(), key, set.error().reason);
}

std::optional<nlohmann::json> KelvoBaseModel::valueForKey(std::string_view key) const
{
    auto value = valueForProperty(key);
    // Logged, then the empty optional is passed on to the caller.
    if (!value)
        LOG_DEBUG("get no exists {}", key);
    return value;
}

std::string KelvoBaseModel::modelClassName() const { return kelvoClassName(*this); }
