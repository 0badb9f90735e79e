#pragma once
// One picture attached to a result in the results list (a screenshot, an item photo, a station
// camera picture). The report sends these fields to the server, so their JSON keys are fixed.
#include "app/core/JsonModel.h"

#include <cstdint>
#include <string>

class AppCodeResource : public JsonModelOf<AppCodeResource> {
public:
    static const JsonSchema& schema();

    // What the picture is: the item key, or "BlurPicture", "spotPicture", "SpotPicture" for the
    // station's camera pictures. JSON key "description".
    const std::string& aDescription() const { return m_aDescription; }
    void setADescription(std::string text) { m_aDescription = std::move(text); }
    // 1 for every picture the application attaches.
    std::int64_t resourceType() const { return m_resourceType; }
    void setResourceType(std::int64_t type) { m_resourceType = type; }
    // The object-storage address of the picture.
    const std::string& resourceUrl() const { return m_resourceUrl; }
    void setResourceUrl(std::string url) { m_resourceUrl = std::move(url); }

private:
    std::string m_aDescription;
    std::int64_t m_resourceType = 0;
    std::string m_resourceUrl;
};

using AppCodeResourcePtr = std::shared_ptr<AppCodeResource>;
