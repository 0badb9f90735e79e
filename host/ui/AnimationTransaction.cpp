/*
 * Keeps a per-thread stack of open view-animation transactions, each with a count of the
 * animations it added, plus a per-thread enable switch. begin and end must be called in pairs, and
 * current reads only the innermost entry.
 */
#include "host/ui/AnimationTransaction.h"

#include <vector>

namespace host::ui {

namespace {
struct Entry {
    AnimationTransaction::Params params;
    std::size_t added = 0;
};
thread_local std::vector<Entry> t_stack;
thread_local bool t_enabled = true;
} // namespace

void AnimationTransaction::Group::stopped(bool finishedNormally)
{
    --pending;
    finished = finished && finishedNormally;
    // The completion fires once, after the group is closed and every started animation has
    // stopped. It is cleared before the call, so a re-entrant stop cannot fire it again; finished
    // stays false once any animation stopped early.
    if (closed && pending <= 0 && completion) {
        auto c = std::move(completion);
        completion = nullptr;
        c(finished);
    }
}

bool AnimationTransaction::enabled() { return t_enabled; }
void AnimationTransaction::setEnabled(bool enabled) { t_enabled = enabled; }

const AnimationTransaction::Params* AnimationTransaction::current()
{
    // A disabled innermost transaction also masks the outer ones, so changes inside it are not
    // animated.
    if (!t_enabled || t_stack.empty() || t_stack.back().params.disabled)
        return nullptr;
    return &t_stack.back().params;
}

void AnimationTransaction::begin(const Params& params) { t_stack.push_back({params, 0}); }

void AnimationTransaction::end()
{
    // An unmatched end is ignored rather than popping an empty stack.
    if (!t_stack.empty())
        t_stack.pop_back();
}

void AnimationTransaction::noteAnimationAdded()
{
    if (!t_stack.empty())
        ++t_stack.back().added;
}

std::size_t AnimationTransaction::addedInCurrent() { return t_stack.empty() ? 0 : t_stack.back().added; }

} // namespace host::ui
