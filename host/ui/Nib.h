#pragma once
// Nibs without nib files: a nib is a named builder of top-level views registered once (by the library
// that defines the views). Instantiating it with an owner makes the views anew and lets the builder
// fill the owner's outlets, as loading an archived nib would. "The bundle has the nib" means one is
// registered under that name.
#include "host/foundation/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {

class View;

class Nib {
public:
    // Makes the top-level views; owner may be null (no outlets to fill).
    using Builder = std::function<std::vector<std::shared_ptr<View>>(host::Object* owner)>;

    // Registers (or replaces) the builder of a name; process-wide, like the class registry.
    static void registerNib(std::string name, Builder builder);
    static void unregisterNib(std::string_view name);
    static bool exists(std::string_view name);
    // The nib of that name, null when none is registered.
    static std::shared_ptr<Nib> nibWithName(std::string_view name);

    const std::string& name() const { return m_name; }
    std::vector<std::shared_ptr<View>> instantiate(host::Object* owner = nullptr) const;

    Nib(std::string name, Builder builder) : m_name(std::move(name)), m_builder(std::move(builder)) {}

private:
    std::string m_name;
    Builder m_builder;
};

using NibPtr = std::shared_ptr<Nib>;

} // namespace host::ui
