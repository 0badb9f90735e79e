/*
 * Routes exit requests through a per-environment state that holds the handler and the last status
 * asked for; without an environment, or with an empty handler, the process ends through std::exit.
 */
#include "host/foundation/ProcessExit.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <cstdlib>

namespace host {

namespace {

struct ExitState {
    ProcessExit::Handler handler;
    std::optional<int> requested;
};

ExitState* state()
{
    auto* env = AppEnvironment::currentOrNull();
    return env ? &env->singleton<ExitState>() : nullptr;
}

} // namespace

void ProcessExit::exit(int status)
{
    auto* s = state();
    if (s) {
        // The status is recorded before the handler runs, so requestedStatus already reports it
        // inside the handler.
        s->requested = status;
        if (s->handler) {
            LOG_INFO("the application ends the process with status {}", status);
            // Calling a copy keeps the callable alive even if the handler replaces itself through
            // setHandler.
            auto handler = s->handler;
            handler(status);
            return;
        }
    }
    std::exit(status);
}

void ProcessExit::setHandler(Handler handler)
{
    if (auto* s = state())
        s->handler = std::move(handler);
}

std::optional<int> ProcessExit::requestedStatus()
{
    auto* s = state();
    return s ? s->requested : std::nullopt;
}

} // namespace host
