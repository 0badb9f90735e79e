#pragma once
// The name of an object's class as the base library reports it: the name the class registry created
// it under, else its C++ type name without namespaces.
#include "host/foundation/Object.h"

#include <string>
#include <type_traits>
#include <typeinfo>

std::string kelvoClassName(const std::type_info& type);

template <class T>
std::string kelvoClassName(const T& object)
{
    if constexpr (std::is_base_of_v<host::Object, T>) {
        const auto& registered = static_cast<const host::Object&>(object).className();
        if (!registered.empty())
            return registered;
    } else if constexpr (std::is_polymorphic_v<T>) {
        if (const auto* hostObject = dynamic_cast<const host::Object*>(&object))
            if (!hostObject->className().empty())
                return hostObject->className();
    }
    return kelvoClassName(typeid(object));
}
