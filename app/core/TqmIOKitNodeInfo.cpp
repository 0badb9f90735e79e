/*
 * Builds registry-dump nodes: initWithParent makes a node with only a weak link to its parent, and
 * addChild gives the parent shared ownership of each child, so whoever holds the root keeps the
 * whole tree alive.
 */
#include "app/core/TqmIOKitNodeInfo.h"

std::shared_ptr<TqmIOKitNodeInfo> TqmIOKitNodeInfo::initWithParent(const std::shared_ptr<TqmIOKitNodeInfo>& parent,
                                                                   std::string name,
                                                                   std::vector<std::string> properties)
{
    auto node = std::make_shared<TqmIOKitNodeInfo>();
    node->m_parent = parent;
    node->m_name = std::move(name);
    node->m_properties = std::move(properties);
    return node;
}

void TqmIOKitNodeInfo::addChild(std::shared_ptr<TqmIOKitNodeInfo> node)
{
    if (node)
        m_children.push_back(std::move(node));
}
