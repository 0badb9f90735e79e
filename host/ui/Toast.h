#pragma once
// The toast facility: shows a view on another view, centred at a point, for a display time, fading in
// and out (0.2 s each). With the queue on (the default) a toast waits until the one before it has gone;
// with it off, each shows at once. The switch belongs to the whole facility.
#include "host/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace host::ui {

class View;

class Toast {
public:
    static constexpr double kFadeDuration = 0.2;

    static void show(std::shared_ptr<View> toast, View& onView, double duration, Point center,
                     std::function<void(bool tapped)> completion = {});
    static bool isQueueEnabled();
    static void setQueueEnabled(bool enabled);
    // Toasts on screen now and toasts waiting.
    static std::vector<std::shared_ptr<View>> activeToasts();
    static std::size_t queuedCount();
    static void hideAll();
};

} // namespace host::ui
