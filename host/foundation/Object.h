#pragma once
// The common base of classes that the application creates by name (screens, test services, reducers).
#include <memory>
#include <string>

namespace host {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The class name the registry created it under ("" for objects made directly).
    const std::string& className() const { return m_className; }
    void setClassName(std::string name) { m_className = std::move(name); }

    template <class T>
    std::shared_ptr<T> sharedAs()
    {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

private:
    std::string m_className;
};

} // namespace host
