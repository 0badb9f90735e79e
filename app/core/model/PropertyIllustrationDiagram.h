/*
 * Models one illustration resource: a full address, a shorter resource address, its text and an
 * integer type. schema() binds the four members to their JSON keys for JsonModelOf.
 */
#pragma once
// One illustration resource of a product property value.
#include "app/core/JsonModel.h"

#include <cstdint>
#include <optional>
#include <string>

class PropertyIllustrationDiagram : public JsonModelOf<PropertyIllustrationDiagram> {
public:
    static const JsonSchema& schema();

    const std::optional<std::string>& fullResourceUrl() const { return m_fullResourceUrl; }
    void setFullResourceUrl(std::optional<std::string> v) { m_fullResourceUrl = std::move(v); }
    const std::optional<std::string>& resourceUrl() const { return m_resourceUrl; }
    void setResourceUrl(std::optional<std::string> v) { m_resourceUrl = std::move(v); }
    const std::optional<std::string>& resourceText() const { return m_resourceText; }
    void setResourceText(std::optional<std::string> v) { m_resourceText = std::move(v); }
    std::int32_t resourceType() const { return m_resourceType; }
    void setResourceType(std::int32_t v) { m_resourceType = v; }

private:
    // The two addresses are kept separately, and either can be absent without the other.
    std::optional<std::string> m_fullResourceUrl;
    std::optional<std::string> m_resourceUrl;
    std::optional<std::string> m_resourceText;
    // Defaults to 0, which a new object reports until a type is set.
    std::int32_t m_resourceType = 0;
};

using PropertyIllustrationDiagramPtr = std::shared_ptr<PropertyIllustrationDiagram>;
