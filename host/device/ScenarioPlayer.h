#pragma once
// Plays a scenario on the simulated phone: a JSON list of timed steps, each of which either changes
// state (a partial profile, as Handset::apply takes it) or injects an event:
//
//     [
//       {"at": 0.5, "set": {"network": {"reachability": 2}}},
//       {"at": 1.0, "event": "pressVolumeUp"},
//       {"at": 2.0, "event": "proximity", "near": true},
//       {"at": 3.0, "event": "location", "fix": {"latitude": 31.2, "longitude": 121.5}}
//     ]
//
// "at" is seconds after play() (steps run in time order; equal times keep file order). The whole file
// is checked when it is read: a bad step is refused with its index and field named. Events and their
// arguments are listed in profiles/README.md. Steps run on the main run loop on its clock.
#include "host/device/Handset.h"
#include "host/foundation/ErrorOr.h"
#include "host/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::device {

class ScenarioPlayer {
public:
    struct Step {
        Seconds at{0};
        std::string description;                          // "set" or the event's name
        std::function<ErrorOr<void>(Handset&)> perform;
    };

    static ErrorOr<ScenarioPlayer> parse(std::string_view jsonText);
    static ErrorOr<ScenarioPlayer> load(const std::filesystem::path& path);

    ScenarioPlayer() = default;
    ScenarioPlayer(ScenarioPlayer&& other) noexcept
        : m_steps(std::move(other.m_steps)), m_scheduled(std::exchange(other.m_scheduled, {})), m_loop(other.m_loop),
          m_state(std::move(other.m_state))
    {
    }
    ScenarioPlayer& operator=(ScenarioPlayer&&) = delete;
    ~ScenarioPlayer();

    const std::vector<Step>& steps() const { return m_steps; }
    // Schedules every step on the main run loop, relative to now, against the current handset.
    void play();
    // Cancels the steps that have not run yet.
    void stop();
    std::size_t stepsRun() const { return m_state ? m_state->run : 0; }
    bool finished() const { return m_state && m_state->run == m_steps.size(); }
    // Steps whose change the handset refused at run time ("step 3 (set): battery.level: ...").
    std::vector<std::string> failures() const { return m_state ? m_state->failures : std::vector<std::string>{}; }

    // The event names a step may carry.
    static std::vector<std::string> eventNames();

private:
    struct PlayState {
        std::size_t run = 0;
        std::vector<std::string> failures;
    };
    std::vector<Step> m_steps;
    std::vector<RunLoop::TaskId> m_scheduled;
    RunLoop* m_loop = nullptr;
    std::shared_ptr<PlayState> m_state;
};

} // namespace host::device
