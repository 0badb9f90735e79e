#pragma once
// The calling thread's current rendering context, as the platform keeps one per thread. Code that
// makes a context current for a query puts the previous one back; tests see that it did.
#include <memory>

namespace host::device {

struct GlContextInfo;

class GlContext {
public:
    // Nothing when the thread has no current context.
    static std::shared_ptr<const GlContextInfo> current();
    static void setCurrent(std::shared_ptr<const GlContextInfo> context);
};

} // namespace host::device
