/*
 * Keeps the run loop alive after certain exceptions escape a task. makeAllEffective installs
 * onTaskException as the host's task exception handler, and guards decides from the exception's
 * type, plus the registered class names for JSON type errors, whether it is swallowed. A swallowed
 * exception is logged and announced by notification on the main loop. The flag and the class list
 * are process-wide, the list behind a mutex.
 */
#include "app/telemetry/ZQCrashGuard.h"

#include "app/telemetry/ZQUncaughtExceptionHandler.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/Log.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace {

std::atomic<bool> g_effective{false};
std::mutex g_classesMutex;
std::vector<std::string> g_classes;

void onTaskException(std::exception_ptr exception)
{
    // Anything else is not the guard's: it leaves the loop and ends the process on the crash path.
    if (!ZQCrashGuard::guards(exception))
        std::rethrow_exception(exception);
    auto info = ZQExceptionInfo::from(exception);
    // The third frame of the call stack is taken as the place; a stack of two frames or fewer
    // gives an empty place.
    std::string place = info.callStack.size() > 2 ? info.callStack[2] : std::string();
    LOG_ERROR("crash guard caught {}: {}", info.name, info.reason);
    nlohmann::json userInfo = {
        {"errorName", info.name},
        {"errorReason", info.reason},
        {"errorPlace", place},
        {"defaultToDo", "the task was abandoned; the run loop keeps running"},
    };
    // Without an application environment the exception is still swallowed and logged, but no
    // notification is posted.
    auto* env = host::AppEnvironment::currentOrNull();
    if (!env)
        return;
    auto post = [userInfo] {
        host::NotificationCenter::defaultCenter().post(kZQCrashGuardNotification, nullptr, userInfo);
    };
    // On the main loop the notification is posted at once; otherwise it is queued to the main
    // queue with its own copy of userInfo.
    if (env->mainLoop().isCurrent())
        post();
    else
        host::DispatchQueue::main().async(post);
}

} // namespace

void ZQCrashGuard::makeAllEffective()
{
    g_effective = true;
    host::setTaskExceptionHandler(onTaskException);
}

void ZQCrashGuard::disable()
{
    g_effective = false;
    host::setTaskExceptionHandler(nullptr);
}

bool ZQCrashGuard::isEffective() { return g_effective; }

void ZQCrashGuard::setupNoneSelClassStringsArr(std::vector<std::string> classNames)
{
    std::lock_guard lock(g_classesMutex);
    g_classes = std::move(classNames);
}

std::vector<std::string> ZQCrashGuard::noneSelClassStrings()
{
    std::lock_guard lock(g_classesMutex);
    return g_classes;
}

bool ZQCrashGuard::guards(const std::exception_ptr& exception)
{
    if (!exception)
        return false;
    try {
        std::rethrow_exception(exception);
    } catch (const std::out_of_range&) {
        return true;
    } catch (const nlohmann::json::out_of_range&) {
        return true;
    } catch (const nlohmann::json::invalid_iterator&) {
        return true;
    } catch (const nlohmann::json::type_error&) {
        // Type errors are swallowed only when the registered list holds "NSString" or
        // "NSDictionary"; with an empty list they go on to the crash path.
        auto classes = noneSelClassStrings();
        return std::any_of(classes.begin(), classes.end(),
                           [](const std::string& name) { return name == "NSString" || name == "NSDictionary"; });
    } catch (...) {
        return false;
    }
}
