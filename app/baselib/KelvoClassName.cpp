/*
 * Gives a readable class name for a type_info: the demangled name when demangling succeeds, else
 * the raw name, either way without namespaces.
 */
#include "app/baselib/KelvoClassName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string kelvoClassName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Namespaces go, as the application's class names have none.
    const auto templateStart = name.find('<');
    // Searching back from the first '<' leaves template arguments alone: "a::B<c::D>" becomes
    // "B<c::D>".
    const auto lastScope = name.rfind("::", templateStart);
    if (lastScope != std::string::npos)
        name = name.substr(lastScope + 2);
    return name;
}
