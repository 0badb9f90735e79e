#pragma once
// The view animation being set up: while a view animation's block runs, changes to animatable
// properties of view-backed layers become animations with these settings (main thread only).
#include "host/ui/TimingFunction.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace host::ui {

class AnimationTransaction {
public:
    // The animations one view-animation block started, and its completion once they all stopped.
    struct Group {
        int pending = 0;
        bool finished = true;
        bool closed = false;
        std::function<void(bool)> completion;
        void started() { ++pending; }
        void stopped(bool finishedNormally);
    };

    struct Params {
        double duration = 0.2;
        double delay = 0;
        TimingFunction timing{TimingFunction::Name::EaseInEaseOut};
        bool repeat = false;
        bool autoreverse = false;
        bool disabled = false; // changes made without animation
        std::shared_ptr<Group> group;
    };

    // The innermost open transaction that animates, or null (none open, or animation disabled).
    static const Params* current();
    static void begin(const Params& params);
    static void end();
    // Counts the animations the innermost transaction has added.
    static void noteAnimationAdded();
    static std::size_t addedInCurrent();
    // Global switch (the platform's setAnimationsEnabled).
    static bool enabled();
    static void setEnabled(bool enabled);
};

} // namespace host::ui
