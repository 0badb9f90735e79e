/*
 * Keeps one current rendering context per thread in a thread-local pointer: current returns it,
 * setCurrent replaces it.
 */
#include "host/device/GlContext.h"

#include "host/device/Handset.h"

namespace host::device {

namespace {
thread_local std::shared_ptr<const GlContextInfo> t_current;
}

std::shared_ptr<const GlContextInfo> GlContext::current() { return t_current; }

void GlContext::setCurrent(std::shared_ptr<const GlContextInfo> context) { t_current = std::move(context); }

} // namespace host::device
