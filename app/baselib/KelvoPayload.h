#pragma once
// The object payload of a request or an answer of the action store: nothing, one model, or a list of
// models. The objects are passed on as they are (not copied), so a reducer can ask a model for its
// class and a receiver holds the same page objects the reducer made.
#include "app/core/JsonModel.h"

#include <memory>
#include <optional>
#include <vector>

class KelvoPayload {
public:
    KelvoPayload() = default;
    // One model (nothing for a null pointer).
    explicit KelvoPayload(JsonModelPtr model) : m_model(std::move(model)) {}
    // A list of models; an empty list is still a list, unlike nothing.
    explicit KelvoPayload(std::vector<JsonModelPtr> models) : m_models(std::move(models)) {}
    template <class T>
    static KelvoPayload list(const std::vector<std::shared_ptr<T>>& models)
    {
        return KelvoPayload(std::vector<JsonModelPtr>(models.begin(), models.end()));
    }

    bool isNil() const { return !m_model && !m_models; }
    bool isList() const { return m_models.has_value(); }
    const JsonModelPtr& model() const { return m_model; }
    const std::optional<std::vector<JsonModelPtr>>& models() const { return m_models; }

    // The model when it is of class T (or a subclass), else nothing.
    template <class T>
    std::shared_ptr<T> modelAs() const
    {
        return std::dynamic_pointer_cast<T>(m_model);
    }
    // The list when every element is of class T; nothing when there is no list or an element is of
    // another class.
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> modelsAs() const
    {
        if (!m_models)
            return std::nullopt;
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(m_models->size());
        for (const auto& model : *m_models) {
            auto element = std::dynamic_pointer_cast<T>(model);
            if (!element)
                return std::nullopt;
            typed.push_back(std::move(element));
        }
        return typed;
    }

    // The same objects (identity, not property equality).
    bool operator==(const KelvoPayload& other) const = default;

private:
    JsonModelPtr m_model;
    std::optional<std::vector<JsonModelPtr>> m_models;
};
