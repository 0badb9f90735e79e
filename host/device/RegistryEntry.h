#pragma once
// One entry of the simulated hardware registry (the service plane), with its properties and the
// entries below it. The tree is immutable once built; a handset hands out shared snapshots of it.
#include "host/device/RegistryValue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::device {

struct RegistryEntry {
    // The entry's name in the plane; nothing when the name cannot be read.
    std::optional<std::string> name;
    // A dictionary of the entry's properties, in enumeration order.
    RegistryValue properties = RegistryValue::dictionary({}, {});
    // False simulates an entry whose properties or children the registry refuses to give.
    bool propertiesReadable = true;
    bool childrenReadable = true;
    std::vector<std::shared_ptr<const RegistryEntry>> children;
};

} // namespace host::device
