#pragma once
// The base library's model base: everything goes through the JSON-to-model mapper, so equality and
// hash compare the properties (a class without properties compares by identity), copies and archives
// go through the properties, and key-value access to a key the class lacks is logged, never raised.
#include "app/core/JsonModel.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KelvoBaseModel : public JsonModelOf<KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    // The mapper's models of class T from a JSON array or object (all or nothing).
    template <class T>
    static host::ErrorOr<std::vector<std::shared_ptr<T>>> modelArrayWithJson(const nlohmann::json& json)
    {
        return JsonModel::arrayOfModels<T>(json);
    }
    template <class T>
    static host::ErrorOr<std::map<std::string, std::shared_ptr<T>>> modelDictionaryWithJson(const nlohmann::json& json)
    {
        return JsonModel::dictionaryOfModels<T>(json);
    }

    // A new instance of the same class built from this one's JSON form (transient properties are
    // not carried over).
    JsonModelPtr deepCopy() const;

    // Key-value access by property name. A key the class lacks is logged ("<object> set undefine
    // key:<key>", "get no exists <key>") and ignored; reading it gives nothing.
    void setValueForKey(std::string_view key, const nlohmann::json& value);
    std::optional<nlohmann::json> valueForKey(std::string_view key) const;

    // The class's name as log lines show it.
    std::string modelClassName() const;
};

using KelvoBaseModelPtr = std::shared_ptr<KelvoBaseModel>;
