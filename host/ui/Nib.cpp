/*
 * Stores a process-wide table of named nib builders behind one mutex. Lookups hand out shared
 * pointers, so a nib that was fetched stays usable after its name is unregistered or replaced. The
 * transparent comparator lets string_view names be looked up without building a string.
 */
#include "host/ui/Nib.h"

#include "host/ui/View.h"

namespace host::ui {

namespace {
struct NibTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Nib>, std::less<>> nibs;
};
NibTable& table()
{
    static NibTable t;
    return t;
}
} // namespace

void Nib::registerNib(std::string name, Builder builder)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // Builds the Nib from a copy of name before name is moved into the key.
    auto nib = std::make_shared<Nib>(name, std::move(builder));
    t.nibs[std::move(name)] = std::move(nib);
}

void Nib::unregisterNib(std::string_view name)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (auto it = t.nibs.find(name); it != t.nibs.end())
        t.nibs.erase(it);
}

bool Nib::exists(std::string_view name) { return nibWithName(name) != nullptr; }

std::shared_ptr<Nib> Nib::nibWithName(std::string_view name)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.nibs.find(name);
    return it == t.nibs.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<View>> Nib::instantiate(host::Object* owner) const
{
    // With no builder, instantiating yields no views.
    return m_builder ? m_builder(owner) : std::vector<std::shared_ptr<View>>{};
}

} // namespace host::ui
