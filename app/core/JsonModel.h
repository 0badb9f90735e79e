#pragma once
// The application's JSON-to-model mapper. A model class declares its properties once, as field
// descriptors (property name, JSON key, type, required or optional), and gets from that one list the
// conversion from and to JSON, equality and hash over the properties, copies, and reflection in
// declaration order. Every model of the application (server replies, stored records, the base
// library's records) is written this way; none converts itself by hand.
//
// Decoding rules, as the server's models were written for:
//  - A required property whose key is missing or null fails the whole model; an optional one keeps
//    its default (0, NO, nothing).
//  - A value of the wrong type fails the model, required or not. Numbers and their texts convert
//    into each other as a mapper does ("12" fills an integer, 12 fills a text); booleans count as
//    the numbers 0 and 1.
//  - Keys the model does not declare are ignored.
// Encoding leaves out the properties that have no value (an empty optional, a null nested model,
// a null JSON value); numbers and booleans always have one.
//
// Declaring a model:
//
//     class AppCodeResource : public JsonModelOf<AppCodeResource> {
//     public:
//         static const JsonSchema& schema();
//         ...
//     private:
//         std::optional<std::string> m_aDescription;
//     };
//
//     const JsonSchema& AppCodeResource::schema()
//     {
//         static const JsonSchema s = JsonSchema()
//             .requiredField("aDescription", &AppCodeResource::m_aDescription, "description") ...;
//         return s;
//     }
//
// A subclass of a model derives from JsonModelOf<Sub, Parent> and starts its schema with
// .inherit(Parent::schema()), so the parent's properties come first in declaration order.
//
// Supported property types: bool, integers, enums (as their integer), floating point, std::string,
// nlohmann::json (any value), std::optional<T>, std::vector<T>, std::map<std::string, T>, and
// std::shared_ptr<M> of a model M. A transient field (any type with == or a pointer) takes part in
// equality, hash and copies but not in JSON.
#include "host/foundation/ErrorOr.h"
#include "host/foundation/Object.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class JsonModel;
using JsonModelPtr = std::shared_ptr<JsonModel>;

// Error codes of the mapper (host::Error::code).
inline constexpr long long kJsonModelErrorInvalidData = 1; // a missing required key or a mistyped value
inline constexpr long long kJsonModelErrorBadJson = 3;     // text that is not JSON
inline constexpr long long kJsonModelErrorNilInput = 5;    // no object (nothing, null, not an object/array)

namespace jsonmodel {

using Json = nlohmann::json;

// Conversions of one scalar value; false when the value cannot stand for the type.
bool decodeBool(const Json& value, bool& out);
bool decodeInt64(const Json& value, std::int64_t& out);
bool decodeUInt64(const Json& value, std::uint64_t& out);
bool decodeDouble(const Json& value, double& out);
bool decodeString(const Json& value, std::string& out);
std::string typeName(const Json& value);

inline std::size_t hashCombine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// How one property type converts. decode() is never given null; encode() gives nothing for a
// property without a value.
template <class T, class Enable = void>
struct Codec; // an unsupported property type fails to compile here

template <>
struct Codec<bool> {
    static bool decode(const Json& v, bool& out, std::string&) { return decodeBool(v, out); }
    static std::optional<Json> encode(const bool& v) { return Json(v); }
    static bool equal(const bool& a, const bool& b) { return a == b; }
    static std::size_t hash(const bool& v) { return std::hash<bool>()(v); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool decode(const Json& v, T& out, std::string&)
    {
        if constexpr (std::is_unsigned_v<T>) {
            std::uint64_t n = 0;
            if (!decodeUInt64(v, n))
                return false;
            out = static_cast<T>(n);
        } else {
            std::int64_t n = 0;
            if (!decodeInt64(v, n))
                return false;
            out = static_cast<T>(n); // cut to the property's width, as the platform's setters do
        }
        return true;
    }
    static std::optional<Json> encode(const T& v) { return Json(v); }
    static bool equal(const T& a, const T& b) { return a == b; }
    static std::size_t hash(const T& v) { return std::hash<T>()(v); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Under = std::underlying_type_t<T>;
    static bool decode(const Json& v, T& out, std::string& why)
    {
        Under n{};
        if (!Codec<Under>::decode(v, n, why))
            return false;
        out = static_cast<T>(n);
        return true;
    }
    static std::optional<Json> encode(const T& v) { return Json(static_cast<Under>(v)); }
    static bool equal(const T& a, const T& b) { return a == b; }
    static std::size_t hash(const T& v) { return std::hash<Under>()(static_cast<Under>(v)); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool decode(const Json& v, T& out, std::string&)
    {
        double d = 0;
        if (!decodeDouble(v, d))
            return false;
        out = static_cast<T>(d);
        return true;
    }
    static std::optional<Json> encode(const T& v) { return Json(v); }
    static bool equal(const T& a, const T& b) { return a == b; }
    static std::size_t hash(const T& v) { return std::hash<T>()(v); }
};

template <>
struct Codec<std::string> {
    static bool decode(const Json& v, std::string& out, std::string&) { return decodeString(v, out); }
    static std::optional<Json> encode(const std::string& v) { return Json(v); }
    static bool equal(const std::string& a, const std::string& b) { return a == b; }
    static std::size_t hash(const std::string& v) { return std::hash<std::string>()(v); }
};

template <>
struct Codec<Json> {
    static bool decode(const Json& v, Json& out, std::string&)
    {
        out = v;
        return true;
    }
    static std::optional<Json> encode(const Json& v)
    {
        if (v.is_null() || v.is_discarded())
            return std::nullopt;
        return v;
    }
    static bool equal(const Json& a, const Json& b) { return a == b; }
    static std::size_t hash(const Json& v) { return std::hash<Json>()(v); }
};

template <class T>
struct Codec<std::optional<T>> {
    static bool decode(const Json& v, std::optional<T>& out, std::string& why)
    {
        T value{};
        if (!Codec<T>::decode(v, value, why))
            return false;
        out = std::move(value);
        return true;
    }
    static std::optional<Json> encode(const std::optional<T>& v)
    {
        if (!v)
            return std::nullopt;
        return Codec<T>::encode(*v);
    }
    static bool equal(const std::optional<T>& a, const std::optional<T>& b)
    {
        if (a.has_value() != b.has_value())
            return false;
        return !a || Codec<T>::equal(*a, *b);
    }
    static std::size_t hash(const std::optional<T>& v) { return v ? Codec<T>::hash(*v) : 0; }
};

template <class T>
struct Codec<std::vector<T>> {
    static bool decode(const Json& v, std::vector<T>& out, std::string& why)
    {
        if (!v.is_array())
            return false;
        std::vector<T> items;
        items.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            T item{};
            if (v[i].is_null() || !Codec<T>::decode(v[i], item, why)) {
                if (why.empty())
                    why = "element " + std::to_string(i) + " is " + typeName(v[i]);
                return false;
            }
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    }
    static std::optional<Json> encode(const std::vector<T>& v)
    {
        Json array = Json::array();
        for (const auto& item : v)
            if (auto encoded = Codec<T>::encode(item))
                array.push_back(std::move(*encoded));
        return array;
    }
    static bool equal(const std::vector<T>& a, const std::vector<T>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!Codec<T>::equal(a[i], b[i]))
                return false;
        return true;
    }
    static std::size_t hash(const std::vector<T>& v)
    {
        std::size_t seed = v.size();
        for (const auto& item : v)
            seed = hashCombine(seed, Codec<T>::hash(item));
        return seed;
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static bool decode(const Json& v, std::map<std::string, T>& out, std::string& why)
    {
        if (!v.is_object())
            return false;
        std::map<std::string, T> items;
        for (auto it = v.begin(); it != v.end(); ++it) {
            T item{};
            if (it->is_null() || !Codec<T>::decode(*it, item, why)) {
                if (why.empty())
                    why = "value of \"" + it.key() + "\" is " + typeName(*it);
                return false;
            }
            items.emplace(it.key(), std::move(item));
        }
        out = std::move(items);
        return true;
    }
    static std::optional<Json> encode(const std::map<std::string, T>& v)
    {
        Json object = Json::object();
        for (const auto& [key, item] : v)
            if (auto encoded = Codec<T>::encode(item))
                object[key] = std::move(*encoded);
        return object;
    }
    static bool equal(const std::map<std::string, T>& a, const std::map<std::string, T>& b)
    {
        if (a.size() != b.size())
            return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia->first != ib->first || !Codec<T>::equal(ia->second, ib->second))
                return false;
        return true;
    }
    static std::size_t hash(const std::map<std::string, T>& v)
    {
        std::size_t seed = v.size();
        for (const auto& [key, item] : v)
            seed = hashCombine(hashCombine(seed, std::hash<std::string>()(key)), Codec<T>::hash(item));
        return seed;
    }
};

// Nested models (declared after JsonModel below).
template <class M>
struct Codec<std::shared_ptr<M>, std::enable_if_t<std::is_base_of_v<JsonModel, M>>>;

// The type-erased access to one property of a model.
class FieldAccess {
public:
    virtual ~FieldAccess() = default;
    // value is never null. why may be filled with detail on failure.
    virtual bool decode(JsonModel& model, const Json& value, std::string& why) const = 0;
    virtual std::optional<Json> encode(const JsonModel& model) const = 0;
    virtual bool equal(const JsonModel& a, const JsonModel& b) const = 0;
    virtual std::size_t hash(const JsonModel& model) const = 0;
    // Back to the type's default (what a null value sets).
    virtual void reset(JsonModel& model) const = 0;
};

template <class Owner, class M>
class CodecFieldAccess final : public FieldAccess {
public:
    explicit CodecFieldAccess(M Owner::*member) : m_member(member) {}
    bool decode(JsonModel& model, const Json& value, std::string& why) const override
    {
        M decoded{};
        if (!Codec<M>::decode(value, decoded, why))
            return false;
        owner(model).*m_member = std::move(decoded);
        return true;
    }
    std::optional<Json> encode(const JsonModel& model) const override { return Codec<M>::encode(owner(model).*m_member); }
    bool equal(const JsonModel& a, const JsonModel& b) const override
    {
        return Codec<M>::equal(owner(a).*m_member, owner(b).*m_member);
    }
    std::size_t hash(const JsonModel& model) const override { return Codec<M>::hash(owner(model).*m_member); }
    void reset(JsonModel& model) const override { owner(model).*m_member = M{}; }

private:
    static Owner& owner(JsonModel& model) { return static_cast<Owner&>(model); }
    static const Owner& owner(const JsonModel& model) { return static_cast<const Owner&>(model); }
    M Owner::*m_member;
};

template <class Owner, class M>
class TransientFieldAccess final : public FieldAccess {
public:
    explicit TransientFieldAccess(M Owner::*member) : m_member(member) {}
    bool decode(JsonModel&, const Json&, std::string&) const override { return false; }
    std::optional<Json> encode(const JsonModel&) const override { return std::nullopt; }
    bool equal(const JsonModel& a, const JsonModel& b) const override
    {
        if constexpr (std::equality_comparable<M>)
            return owner(a).*m_member == owner(b).*m_member;
        else
            return &a == &b;
    }
    std::size_t hash(const JsonModel& model) const override
    {
        if constexpr (requires(const M& m) { std::hash<M>()(m); })
            return std::hash<M>()(owner(model).*m_member);
        else
            return 0;
    }
    void reset(JsonModel& model) const override { static_cast<Owner&>(model).*m_member = M{}; }

private:
    static const Owner& owner(const JsonModel& model) { return static_cast<const Owner&>(model); }
    M Owner::*m_member;
};

} // namespace jsonmodel

// One property as the mapper sees it.
struct JsonField {
    std::string name;  // the property's name
    std::string key;   // its JSON key
    bool required = false;
    bool transient = false; // not in JSON; compared, hashed and copied
    std::shared_ptr<const jsonmodel::FieldAccess> access;
};

// The properties of one model class, in declaration order.
class JsonSchema {
public:
    JsonSchema() = default;

    // The parent class's properties, first in order.
    JsonSchema& inherit(const JsonSchema& parent);

    // key: the JSON key when it differs from the name.
    template <class Owner, class M>
    JsonSchema& requiredField(std::string name, M Owner::*member, std::string key = {})
    {
        return add<Owner>(std::move(name), std::move(key), true, false,
                          std::make_shared<jsonmodel::CodecFieldAccess<Owner, M>>(member));
    }
    template <class Owner, class M>
    JsonSchema& optionalField(std::string name, M Owner::*member, std::string key = {})
    {
        return add<Owner>(std::move(name), std::move(key), false, false,
                          std::make_shared<jsonmodel::CodecFieldAccess<Owner, M>>(member));
    }
    template <class Owner, class M>
    JsonSchema& transientField(std::string name, M Owner::*member)
    {
        return add<Owner>(std::move(name), {}, false, true,
                          std::make_shared<jsonmodel::TransientFieldAccess<Owner, M>>(member));
    }

    const std::vector<JsonField>& fields() const { return m_fields; }
    const JsonField* fieldNamed(std::string_view name) const;

private:
    template <class Owner>
    JsonSchema& add(std::string name, std::string key, bool required, bool transient,
                    std::shared_ptr<const jsonmodel::FieldAccess> access)
    {
        static_assert(std::is_base_of_v<JsonModel, Owner>, "fields belong to a JsonModel class");
        addField(JsonField{name, key.empty() ? name : std::move(key), required, transient, std::move(access)});
        return *this;
    }
    void addField(JsonField field);

    std::vector<JsonField> m_fields;
};

class JsonModel : public host::Object {
public:
    ~JsonModel() override = default;

    // The class's properties.
    virtual const JsonSchema& modelSchema() const = 0;
    // A new instance of the same class with default values.
    virtual JsonModelPtr newModel() const = 0;
    // A member-wise copy (nested models are shared, as a shallow copy shares them).
    virtual JsonModelPtr copyModel() const = 0;

    // Fills the properties from a JSON object by the rules at the top. On error the model may be
    // partly filled; callers that need all-or-nothing use fromJson().
    host::ErrorOr<void> updateFromJson(const nlohmann::json& object);
    // The JSON object of the properties that have a value.
    nlohmann::json toJson() const;
    // Its compact text.
    std::string toJsonString() const;

    // Same class, same hash and every property equal; a class without properties compares by identity.
    bool isEqual(const JsonModel& other) const;
    // The exclusive-or of the property hashes; the identity for a class without properties.
    std::size_t modelHash() const;

    // Reflection in declaration order.
    std::vector<std::string> propertyNames() const;
    bool hasProperty(std::string_view name) const;
    // The property's value in JSON form (null when it has none); nothing for a name the class lacks.
    std::optional<nlohmann::json> valueForProperty(std::string_view name) const;
    // Sets one property as decoding would (null resets it to its default); an error for a name the
    // class lacks or a value of the wrong type.
    host::ErrorOr<void> setValueForProperty(std::string_view name, const nlohmann::json& value);

    // A new model of class T from a JSON object.
    template <class T>
    static host::ErrorOr<std::shared_ptr<T>> fromJson(const nlohmann::json& object)
    {
        auto model = std::make_shared<T>();
        auto filled = model->updateFromJson(object);
        if (!filled.ok())
            return filled.error();
        return model;
    }
    template <class T>
    static host::ErrorOr<std::shared_ptr<T>> fromJsonString(std::string_view text)
    {
        auto parsed = parseText(text);
        if (!parsed.ok())
            return parsed.error();
        return fromJson<T>(*parsed);
    }
    // Every element of a JSON array as a T, or an error when any one of them fails.
    template <class T>
    static host::ErrorOr<std::vector<std::shared_ptr<T>>> arrayOfModels(const nlohmann::json& array)
    {
        if (!array.is_array())
            return nilInput("an array");
        std::vector<std::shared_ptr<T>> models;
        models.reserve(array.size());
        for (std::size_t i = 0; i < array.size(); ++i) {
            auto model = fromJson<T>(array[i]);
            if (!model.ok())
                return elementError(i, model.error());
            models.push_back(std::move(*model));
        }
        return models;
    }
    // The elements that map, in order; each one that does not is left out and its error (with the
    // element's index in the reason) added to rejected.
    template <class T>
    static std::vector<std::shared_ptr<T>> validModels(const nlohmann::json& array,
                                                        std::vector<host::Error>* rejected = nullptr)
    {
        std::vector<std::shared_ptr<T>> models;
        if (!array.is_array()) {
            if (rejected)
                rejected->push_back(nilInput("an array"));
            return models;
        }
        for (std::size_t i = 0; i < array.size(); ++i) {
            auto model = fromJson<T>(array[i]);
            if (model.ok())
                models.push_back(std::move(*model));
            else if (rejected)
                rejected->push_back(elementError(i, model.error()));
        }
        return models;
    }
    // Every value of a JSON object as a T, or an error when any one of them fails.
    template <class T>
    static host::ErrorOr<std::map<std::string, std::shared_ptr<T>>> dictionaryOfModels(const nlohmann::json& object)
    {
        if (!object.is_object())
            return nilInput("an object");
        std::map<std::string, std::shared_ptr<T>> models;
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto model = fromJson<T>(*it);
            if (!model.ok())
                return host::Error{model.error().code, "\"" + it.key() + "\": " + model.error().reason};
            models.emplace(it.key(), std::move(*model));
        }
        return models;
    }
    // A JSON array of the models' objects (null elements are left out).
    template <class T>
    static nlohmann::json arrayToJson(const std::vector<std::shared_ptr<T>>& models)
    {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& model : models)
            if (model)
                array.push_back(model->toJson());
        return array;
    }

    static host::ErrorOr<nlohmann::json> parseText(std::string_view text);

private:
    static host::Error nilInput(std::string_view expected);
    static host::Error elementError(std::size_t index, const host::Error& error);
};

// The glue a concrete model class derives from: Derived must declare
// `static const JsonSchema& schema();`.
template <class Derived, class Base = JsonModel>
class JsonModelOf : public Base {
public:
    using Base::Base;

    const JsonSchema& modelSchema() const override { return Derived::schema(); }
    JsonModelPtr newModel() const override { return std::make_shared<Derived>(); }
    JsonModelPtr copyModel() const override { return copy(); }
    std::shared_ptr<Derived> copy() const
    {
        auto copied = std::make_shared<Derived>(static_cast<const Derived&>(*this));
        return copied;
    }
};

namespace jsonmodel {

template <class M>
struct Codec<std::shared_ptr<M>, std::enable_if_t<std::is_base_of_v<JsonModel, M>>> {
    static bool decode(const Json& v, std::shared_ptr<M>& out, std::string& why)
    {
        auto model = JsonModel::fromJson<M>(v);
        if (!model.ok()) {
            why = model.error().reason;
            return false;
        }
        out = std::move(*model);
        return true;
    }
    static std::optional<Json> encode(const std::shared_ptr<M>& v)
    {
        if (!v)
            return std::nullopt;
        return v->toJson();
    }
    static bool equal(const std::shared_ptr<M>& a, const std::shared_ptr<M>& b)
    {
        if (!a || !b)
            return a == b;
        return a == b || a->isEqual(*b);
    }
    static std::size_t hash(const std::shared_ptr<M>& v) { return v ? v->modelHash() : 0; }
};

} // namespace jsonmodel
