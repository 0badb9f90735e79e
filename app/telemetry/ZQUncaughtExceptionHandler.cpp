/*
 * Records a crash when the program terminates. installUncaughtExceptionHandler makes onTerminate
 * the terminate handler. onTerminate turns the current exception into a ZQExceptionInfo holding
 * the type name, the message and the call stack. It hands that to the crash reporter and to
 * uncaughtExceptionHandler, and then aborts. uncaughtExceptionHandler logs the report, flushes the
 * log and sets the crashed flag in user defaults.
 */
#include "app/telemetry/ZQUncaughtExceptionHandler.h"

#include "app/telemetry/ZQCrashReporter.h"
#include "app/telemetry/ZQLogManager.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

std::string demangle(const char* name)
{
    int status = 0;
    // __cxa_demangle allocates with malloc, so its result is freed with std::free; when demangling
    // fails, the mangled name is kept.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

[[noreturn]] void onTerminate()
{
    auto info = ZQExceptionInfo::from(std::current_exception());
    // Without a current environment nothing is recorded before the abort.
    if (host::AppEnvironment::currentOrNull()) {
        // A throw from the reporter is swallowed, so the log line and the crashed flag are still
        // written.
        try {
            ZQCrashReporter::recordIfStarted(info);
        } catch (...) {
        }
        uncaughtExceptionHandler(info);
    }
    std::abort();
}

} // namespace

std::vector<std::string> ZQExceptionInfo::currentCallStack()
{
    void* frames[64];
    // At most 64 frames are taken; a deeper stack loses its outermost frames.
    int count = backtrace(frames, 64);
    std::vector<std::string> stack;
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return stack;
    for (int i = 0; i < count; ++i)
        stack.emplace_back(symbols[i]);
    std::free(symbols);
    return stack;
}

ZQExceptionInfo ZQExceptionInfo::from(std::exception_ptr exception)
{
    ZQExceptionInfo info;
    info.callStack = currentCallStack();
    if (!exception) {
        info.name = "std::terminate";
        info.reason = "terminate called without an active exception";
        return info;
    }
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        info.name = demangle(typeid(error).name());
        info.reason = error.what();
    } catch (...) {
        auto* type = abi::__cxa_current_exception_type();
        info.name = type ? demangle(type->name()) : "unknown";
        info.reason = "";
    }
    return info;
}

void uncaughtExceptionHandler(const ZQExceptionInfo& exception)
{
    std::string stack;
    for (const auto& frame : exception.callStack)
        stack += "\n" + frame;
    auto text = "Exception name:" + exception.name + "\nException reason:" + exception.reason + "\nException stack :(" + stack + "\n)";
    LOG_ERROR("崩溃exceptionInfo------>");
    LOG_ERROR("{}", text);
    host::Logger::current().flush();
    auto& defaults = host::UserDefaults::standard();
    defaults.setBool(kIsCrashedKey, true);
    defaults.synchronize();
}

void installUncaughtExceptionHandler() { std::set_terminate(onTerminate); }
