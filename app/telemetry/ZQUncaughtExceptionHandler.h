#pragma once
// The last words of a process that is ending on an exception nobody caught: the exception's name,
// reason and call stack go to the log at error level (written through at once), the crash reporter
// keeps its crash record, and the plain flag "isCrashed" tells the next launch to upload the log.
#include <exception>
#include <string>
#include <vector>

struct ZQExceptionInfo {
    std::string name;
    std::string reason;
    std::vector<std::string> callStack;

    // The name (demangled type), reason (what()) of an exception, and the calling thread's stack.
    static ZQExceptionInfo from(std::exception_ptr exception);
    static std::vector<std::string> currentCallStack();
};

// Logs the exception and sets "isCrashed"; safe to call on any thread.
void uncaughtExceptionHandler(const ZQExceptionInfo& exception);

// Makes the process's termination on an uncaught exception go through the crash reporter (when it
// has been started) and uncaughtExceptionHandler, then end as before (abort).
void installUncaughtExceptionHandler();
