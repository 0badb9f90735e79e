#pragma once
// Ending the process with an exit status, as a screen of the application may ask ("end the process
// with status N"). The handler belongs to the environment: the main job installs one that winds the
// run down and exits with the status, tests install one that records it. Without a handler the
// process exits at once.
#include <functional>
#include <optional>

namespace host {

class ProcessExit {
public:
    using Handler = std::function<void(int status)>;

    // Hands status to the environment's handler; without one (or without an environment) std::exit.
    static void exit(int status);
    // Per environment; an empty function restores the immediate exit.
    static void setHandler(Handler handler);
    // The status last asked for in this environment, if any.
    static std::optional<int> requestedStatus();
};

} // namespace host
