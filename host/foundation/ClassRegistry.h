#pragma once
// Creation of objects by class name, as the application does for its screens and test services
// (the registry is filled at start-up by the application's main library; later libraries register
// their classes there, so lower libraries reach them without linking to them).
#include "host/foundation/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {

class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;
    // Whether an object is an instance of the registered class or of a subclass of it.
    using TypeTest = std::function<bool(const Object&)>;

    // The process-wide registry (class registrations are facts of the program, not of one environment).
    static ClassRegistry& shared();

    // kind: what the class is ("screen", "service", "reducer", ...). Re-registering replaces.
    void registerClass(const std::string& name, const std::string& kind, Factory factory, TypeTest isKind = {});
    template <class T>
    void registerClass(const std::string& name, const std::string& kind)
    {
        registerClass(
            name, kind, [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); },
            [](const Object& object) { return dynamic_cast<const T*>(&object) != nullptr; });
    }
    void unregisterClass(const std::string& name);

    bool hasClass(const std::string& name) const;
    // The kind registered for name, nullopt for an unknown class.
    std::optional<std::string> kindOf(const std::string& name) const;
    std::vector<std::string> classNames() const;
    // True when object is an instance of the class registered as name or of a subclass of it (the
    // platform's isKindOfClass: after a look-up by name). Classes registered without a type test
    // match only objects the registry created under that name; an unknown name matches nothing.
    bool isKindOfClass(const Object& object, const std::string& name) const;

    // A new instance, or null for an unknown class or one that is not a T.
    std::shared_ptr<Object> create(const std::string& name) const;
    template <class T>
    std::shared_ptr<T> create(const std::string& name) const
    {
        return std::dynamic_pointer_cast<T>(create(name));
    }

private:
    struct Registration {
        std::string kind;
        Factory factory;
        TypeTest isKind;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Registration> m_classes;
};

} // namespace host
