#pragma once
// The one implementation of an abstract class that a library above installs for the libraries below
// it (request monitoring's fingerprint for the request layer, the report builder's station report for
// the station link, the application's start-up steps for its delegate). Each seam is installed once at
// start-up, before the start-up sequence; the application checks then that every seam it knows has its
// implementation and refuses to start otherwise. Asking for a seam that nobody installed is a
// programming error and throws, so no call is ever skipped quietly.
//
// An interface names itself for the messages: `static constexpr std::string_view kSeamName = "...";`.
// Implementations live per AppEnvironment, so a test's fresh environment starts with none.
#include "host/foundation/AppEnvironment.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class MissingSeamError : public std::logic_error {
public:
    explicit MissingSeamError(std::string_view seam)
        : std::logic_error("no implementation of " + std::string(seam) + " is installed")
    {
    }
};

template <class Interface>
class AppSeam {
public:
    // Installs impl in place of any earlier one; null removes it.
    static void install(std::shared_ptr<Interface> impl) { holder().impl = std::move(impl); }
    static bool installed() { return holder().impl != nullptr; }
    // The installed implementation; throws MissingSeamError when there is none.
    static Interface& current()
    {
        auto& impl = holder().impl;
        if (!impl)
            throw MissingSeamError(Interface::kSeamName);
        return *impl;
    }
    static std::shared_ptr<Interface> currentPtr() { return holder().impl; }
    static constexpr std::string_view name() { return Interface::kSeamName; }

private:
    struct Holder {
        std::shared_ptr<Interface> impl;
    };
    static Holder& holder() { return host::AppEnvironment::current().singleton<Holder>(); }
};
