#pragma once
// Reads the phone's hardware registry (the service plane) into a tree of TqmIOKitNodeInfo, every
// property rendered as text. Any failure of the registry ends the whole dump: a line
// "ioreg: error: <reason>." on the standard error stream and no tree. A plain object made for each
// use; it keeps nothing between uses.
#include "app/core/TqmIOKitNodeInfo.h"
#include "app/core/TqmIOKitScanOptions.h"

#include <memory>
#include <string>

namespace host::device {
struct RegistryEntry;
class RegistryValue;
}

class TqmIOKitDumper {
public:
    // The root's node with the whole tree below it; nothing when the registry failed.
    std::shared_ptr<TqmIOKitNodeInfo> dumpIOKitTree();

    // The node of service with its subtree attached (parent given for the node's upward link).
    std::shared_ptr<TqmIOKitNodeInfo> _scan(const std::shared_ptr<TqmIOKitNodeInfo>& parent,
                                            const host::device::RegistryEntry& service, TqmIOKitScanOptions options);
    // A new node for service (not attached to parent); nothing when the entry's name cannot be read.
    std::shared_ptr<TqmIOKitNodeInfo> _showService(const host::device::RegistryEntry& service,
                                                   const std::shared_ptr<TqmIOKitNodeInfo>& parent,
                                                   TqmIOKitScanOptions options);

    // One property object as the dump writes it ("Yes", "<0a1b>", "(1,2)", "{a = 1}", ...). Every
    // result is valid UTF-8.
    static std::string renderValue(const host::device::RegistryValue& value);
};
