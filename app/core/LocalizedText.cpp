/*
 * Keeps one lookup function per application environment behind a mutex and answers texts through
 * it.
 */
#include "app/core/LocalizedText.h"

#include "host/foundation/AppEnvironment.h"

#include <mutex>

namespace {

// Per environment, so that a test's lookup never leaks into the next test.
struct LocalizedTextSlot {
    std::mutex mutex;
    LocalizedTextLookup lookup;
};

LocalizedTextSlot& localizedTextSlot() { return host::AppEnvironment::current().singleton<LocalizedTextSlot>(); }

} // namespace

void setLocalizedTextLookup(LocalizedTextLookup lookup)
{
    auto& s = localizedTextSlot();
    std::lock_guard lock(s.mutex);
    s.lookup = std::move(lookup);
}

std::string localizedText(std::string_view source)
{
    LocalizedTextLookup lookup;
    if (auto* env = host::AppEnvironment::currentOrNull()) {
        auto& s = env->singleton<LocalizedTextSlot>();
        std::lock_guard lock(s.mutex);
        // The function is copied under the lock and called after the lock is released, so a lookup
        // that installs a lookup or asks for texts cannot deadlock here. Without an environment,
        // the source text is returned.
        lookup = s.lookup;
    }
    return lookup ? lookup(source) : std::string(source);
}
