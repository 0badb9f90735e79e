#pragma once
// An animation of one layer property (the platform's basic property animation), timed by the main run
// loop's clock: a test reads the end state at once from the model and, on a ManualClock, the state
// part-way through from the layer's presentation values.
//
// Key paths: "opacity", "position", "position.x", "position.y", "bounds", "bounds.size",
// "backgroundColor", "cornerRadius", "borderWidth", "borderColor", "shadowOpacity", "shadowRadius",
// "transform", "transform.scale", "transform.scale.x", "transform.scale.y", "transform.rotation",
// "transform.rotation.z", "transform.translation.x", "transform.translation.y", and for shape layers
// "path", "strokeStart", "strokeEnd", "lineWidth", "strokeColor", "fillColor".
#include "host/ui/AnimationValue.h"
#include "host/ui/TimingFunction.h"

#include <functional>
#include <limits>
#include <string>

namespace host::ui {

enum class FillMode { Removed, Forwards, Backwards, Both };

class Animation {
public:
    Animation() = default;
    explicit Animation(std::string keyPath) : keyPath(std::move(keyPath)) {}

    std::string keyPath;
    // Unset from: the presentation value when the animation is added; unset to: the model value.
    AnimationValue fromValue;
    AnimationValue toValue;
    double duration = 0.25;
    double beginDelay = 0; // seconds after being added
    TimingFunction timingFunction{TimingFunction::Name::Linear};
    double repeatCount = 0; // kRepeatForever for endless
    bool autoreverses = false;
    bool removedOnCompletion = true;
    FillMode fillMode = FillMode::Removed;

    std::function<void()> didStart;
    // finished is false when the animation was removed or replaced before its end.
    std::function<void(bool finished)> didStop;

    static constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

    // Seconds from its start until it ends (infinity when it repeats forever).
    double activeDuration() const;
    bool repeatsForever() const { return repeatCount == kRepeatForever; }
    // Progress 0...1 of the curve at elapsed seconds after its start (delay excluded).
    double progressAt(double elapsed) const;
};

} // namespace host::ui
