#pragma once
// One entry of the registry dump: its name in the service plane and its properties rendered as
// "key = value" texts. A node owns its children; the link up is weak, so whoever holds the root owns
// the tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TqmIOKitNodeInfo : public std::enable_shared_from_this<TqmIOKitNodeInfo> {
public:
    TqmIOKitNodeInfo() = default;
    static std::shared_ptr<TqmIOKitNodeInfo> initWithParent(const std::shared_ptr<TqmIOKitNodeInfo>& parent,
                                                            std::string name, std::vector<std::string> properties);

    std::shared_ptr<TqmIOKitNodeInfo> parent() const { return m_parent.lock(); }
    void setParent(const std::shared_ptr<TqmIOKitNodeInfo>& parent) { m_parent = parent; }
    const std::vector<std::shared_ptr<TqmIOKitNodeInfo>>& children() const { return m_children; }
    // A missing node is ignored (the walk drops an entry whose name could not be read).
    void addChild(std::shared_ptr<TqmIOKitNodeInfo> node);

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::vector<std::string>& properties() const { return m_properties; }
    void setProperties(std::vector<std::string> properties) { m_properties = std::move(properties); }

    // Search bookkeeping; the dump leaves them at 0 and empty.
    std::int64_t searchCount() const { return m_searchCount; }
    void setSearchCount(std::int64_t count) { m_searchCount = count; }
    const std::vector<std::string>& matchingProperties() const { return m_matchingProperties; }
    void setMatchingProperties(std::vector<std::string> list) { m_matchingProperties = std::move(list); }
    const std::vector<std::shared_ptr<TqmIOKitNodeInfo>>& matchedChildren() const { return m_matchedChildren; }
    void setMatchedChildren(std::vector<std::shared_ptr<TqmIOKitNodeInfo>> list) { m_matchedChildren = std::move(list); }

private:
    std::weak_ptr<TqmIOKitNodeInfo> m_parent;
    std::vector<std::shared_ptr<TqmIOKitNodeInfo>> m_children;
    std::string m_name;
    std::vector<std::string> m_properties;
    std::int64_t m_searchCount = 0;
    std::vector<std::string> m_matchingProperties;
    std::vector<std::shared_ptr<TqmIOKitNodeInfo>> m_matchedChildren;
};
