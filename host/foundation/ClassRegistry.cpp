/*
 * Keeps one process-wide name-to-registration map guarded by a single mutex. isKindOfClass and
 * create copy the stored function out under the lock and call it after releasing the lock, so a
 * factory or type test may call back into the registry without deadlocking. create stamps the
 * registered name on each new object, and that name is what the fallback test in isKindOfClass
 * compares.
 */
#include "host/foundation/ClassRegistry.h"

namespace host {

ClassRegistry& ClassRegistry::shared()
{
    // A function-local static is built once, and thread-safely, on first use.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::registerClass(const std::string& name, const std::string& kind, Factory factory, TypeTest isKind)
{
    std::lock_guard lock(m_mutex);
    // Assignment through operator[] replaces any earlier registration of the same name.
    m_classes[name] = Registration{kind, std::move(factory), std::move(isKind)};
}

void ClassRegistry::unregisterClass(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_classes.erase(name);
}

bool ClassRegistry::hasClass(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    return m_classes.count(name) > 0;
}

std::optional<std::string> ClassRegistry::kindOf(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_classes.find(name);
    if (it == m_classes.end())
        return std::nullopt;
    return it->second.kind;
}

std::vector<std::string> ClassRegistry::classNames() const
{
    std::lock_guard lock(m_mutex);
    // The map is ordered, so the names come back sorted.
    std::vector<std::string> names;
    for (const auto& [name, reg] : m_classes)
        names.push_back(name);
    return names;
}

bool ClassRegistry::isKindOfClass(const Object& object, const std::string& name) const
{
    TypeTest isKind;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_classes.find(name);
        if (it == m_classes.end())
            return false;
        isKind = it->second.isKind;
    }
    return isKind ? isKind(object) : object.className() == name;
}

std::shared_ptr<Object> ClassRegistry::create(const std::string& name) const
{
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_classes.find(name);
        if (it == m_classes.end())
            return nullptr;
        factory = it->second.factory;
    }
    auto object = factory ? factory() : nullptr;
    if (object)
        object->setClassName(name);
    return object;
}

} // namespace host
