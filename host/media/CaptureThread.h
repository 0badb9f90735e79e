#pragma once
// The capture thread of the environment: a serial queue on which stills are made, frames drawn and
// delivered and movies encoded. As with the audio engine, the main run loop hands each piece of
// capture work over when it falls due on the environment clock and waits until it has run, so what
// it posts back to the main queue is queued before the clock moves on: with a ManualClock, advancing
// one second at 15 frames a second gives the results of 15 frames, the same every time.
#include <functional>

namespace host::media {

class CaptureThread {
public:
    // Runs work on the capture thread and returns when it has run (at once when already there).
    static void runAndWait(const std::function<void()>& work);
    static bool isCurrent();
    // The main run loop takes the work on its next turn, then runs it as runAndWait does.
    static void postFromMain(std::function<void()> work);
};

} // namespace host::media
