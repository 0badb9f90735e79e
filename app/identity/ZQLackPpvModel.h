#pragma once
// One selectable value of a price property that the inspection left without a result: its id (what
// the picker stores), its name and whether it is the chosen one. Every property is optional.
#include "app/core/JsonModel.h"

#include <cstdint>
#include <optional>
#include <string>

class ZQLackPpvModel : public JsonModelOf<ZQLackPpvModel> {
public:
    static const JsonSchema& schema();

    std::int64_t id() const { return m_id; }
    void setId(std::int64_t v) { m_id = v; }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> v) { m_name = std::move(v); }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool v) { m_isSelected = v; }

private:
    std::int64_t m_id = 0;
    std::optional<std::string> m_name;
    bool m_isSelected = false;
};

using ZQLackPpvModelPtr = std::shared_ptr<ZQLackPpvModel>;
