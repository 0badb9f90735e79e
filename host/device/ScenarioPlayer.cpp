/*
 * Turns a JSON list into timed steps, checking everything at parse time, then schedules them on
 * the main run loop. compileStep checks each step object: a profile patch is tried on a fresh
 * profile, and an event name is looked up in a table of compilers. Each compiler validates its
 * arguments, throwing StepError with the field's path, and returns an Action that captures only
 * the values already parsed. parse turns the first StepError into an Error and sorts the steps by
 * time; play posts each step with a weak link to a play state, which counts the steps run and
 * records run-time refusals.
 */
#include "host/device/ScenarioPlayer.h"

#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"

#include <algorithm>
#include <map>

namespace host::device {

namespace {

using Json = nlohmann::json;
using Action = std::function<ErrorOr<void>(Handset&)>;

// Thrown from any depth of validation and caught only in parse, so the checkers can stop at the
// first bad field without passing errors back through every level.
struct StepError {
    std::string message;
};

[[noreturn]] void failStep(const std::string& field, const std::string& message)
{
    // The message reads like "step 2.value: expected a number".
    throw StepError{field + ": " + message};
}

// path names the step, such as "step 2", and the key is appended so the message points at the
// exact field.
const Json& need(const Json& step, const std::string& path, const char* key)
{
    auto it = step.find(key);
    if (it == step.end())
        failStep(path + "." + key, "missing");
    return *it;
}

bool needBool(const Json& step, const std::string& path, const char* key)
{
    const Json& v = need(step, path, key);
    if (!v.is_boolean())
        failStep(path + "." + key, "expected true or false");
    return v.get<bool>();
}

double needNumber(const Json& step, const std::string& path, const char* key)
{
    const Json& v = need(step, path, key);
    if (!v.is_number())
        failStep(path + "." + key, "expected a number");
    return v.get<double>();
}

int needInt(const Json& step, const std::string& path, const char* key, int min, int max)
{
    const Json& v = need(step, path, key);
    // The range is checked on the 64-bit value before narrowing to int, and a number written with
    // a fraction such as 2.0 is not an integer and is refused. For example, a reachability status
    // of 3 against the range -1 to 2 fails here.
    if (!v.is_number_integer() || v.get<std::int64_t>() < min || v.get<std::int64_t>() > max)
        failStep(path + "." + key, "expected a whole number between " + std::to_string(min) + " and " + std::to_string(max));
    return static_cast<int>(v.get<std::int64_t>());
}

// Which keys an event takes besides "at" and "event".
void onlyKeys(const Json& step, const std::string& path, std::initializer_list<std::string_view> allowed)
{
    // Only rejects unexpected keys; the required ones are checked separately by the need helpers.
    for (const auto& [key, value] : step.items()) {
        if (key == "at" || key == "event")
            continue;
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            failStep(path + "." + key, "not an argument of this event");
    }
}

// Wraps a member that takes no arguments, so the step always succeeds.
Action simple(void (Handset::*method)())
{
    return [method](Handset& h) -> ErrorOr<void> {
        (h.*method)();
        return {};
    };
}

using Compiler = std::function<Action(const Json& step, const std::string& path)>;

const std::map<std::string, Compiler, std::less<>>& compilers()
{
    // Built once, on first use; the static local is initialised only once even if several threads
    // call this first. Compilers run at parse time, and the Actions they return run at play time.
    static const std::map<std::string, Compiler, std::less<>> table = [] {
        std::map<std::string, Compiler, std::less<>> t;
        auto noArgs = [&t](const char* name, void (Handset::*method)()) {
            t[name] = [method](const Json& step, const std::string& path) {
                // An event of this kind refuses any member besides "at" and "event".
                onlyKeys(step, path, {});
                return simple(method);
            };
        };
        noArgs("resignActive", &Handset::resignActive);
        noArgs("becomeActive", &Handset::becomeActive);
        noArgs("enterBackground", &Handset::enterBackground);
        noArgs("enterForeground", &Handset::enterForeground);
        noArgs("returnFromSettings", &Handset::returnFromSettings);
        noArgs("endCall", &Handset::endCall);
        noArgs("terminate", &Handset::terminate);
        noArgs("pressVolumeUp", &Handset::pressVolumeUp);
        noArgs("pressVolumeDown", &Handset::pressVolumeDown);
        noArgs("pressPower", &Handset::pressPower);
        noArgs("pressHome", &Handset::pressHome);
        noArgs("takeScreenshot", &Handset::takeScreenshot);
        noArgs("shake", &Handset::shake);
        noArgs("headingCalibration", &Handset::injectHeadingCalibrationNeed);
        noArgs("plugCharger", &Handset::plugCharger);
        noArgs("unplugCharger", &Handset::unplugCharger);
        noArgs("expireBackgroundTasks", &Handset::expireBackgroundTasks);
        // Events that set one state of the phone from their only member, true or false.
        auto oneFlag = [&t](const char* name, const char* key, void (Handset::*set)(bool)) {
            // key and set are captured by value because the helper's parameters are gone by the
            // time the compiler runs.
            t[name] = [key, set](const Json& step, const std::string& path) {
                onlyKeys(step, path, {key});
                const bool value = needBool(step, path, key);
                return Action([set, value](Handset& h) -> ErrorOr<void> {
                    (h.*set)(value);
                    return {};
                });
            };
        };
        oneFlag("muteSwitch", "on", &Handset::setMuteSwitch);
        oneFlag("proximity", "near", &Handset::setProximityNear);
        oneFlag("hand", "over", &Handset::setHandOverTop);
        t["lock"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {});
            return Action([](Handset& h) -> ErrorOr<void> {
                h.setLocked(true);
                return {};
            });
        };
        t["unlock"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {});
            return Action([](Handset& h) -> ErrorOr<void> {
                h.setLocked(false);
                return {};
            });
        };
        t["volume"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"value"});
            double v = needNumber(step, path, "value");
            // The range is inclusive: 0 and 1 are accepted, and 1.01 is refused.
            if (v < 0 || v > 1)
                failStep(path + ".value", "expected a volume between 0 and 1");
            return Action([v](Handset& h) -> ErrorOr<void> {
                h.setOutputVolume(v);
                return {};
            });
        };
        t["reachability"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"status"});
            int status = needInt(step, path, "status", -1, 2);
            return Action([status](Handset& h) -> ErrorOr<void> {
                h.setReachability(status);
                return {};
            });
        };
        t["bluetooth"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"state"});
            int state = needInt(step, path, "state", 0, 5);
            return Action([state](Handset& h) -> ErrorOr<void> {
                h.setBluetoothState(state);
                return {};
            });
        };
        t["location"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"fix"});
            auto fix = parseLocation(need(step, path, "fix"), path + ".fix");
            if (!fix)
                throw StepError{fix.error().reason};
            return Action([fix = fix.value()](Handset& h) -> ErrorOr<void> {
                h.injectLocation(fix);
                return {};
            });
        };
        t["locationFailure"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"code"});
            int code = needInt(step, path, "code", 0, 1000);
            return Action([code](Handset& h) -> ErrorOr<void> {
                h.injectLocationFailure(code);
                return {};
            });
        };
        t["headingFailure"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"code"});
            int code = needInt(step, path, "code", 0, 1000);
            return Action([code](Handset& h) -> ErrorOr<void> {
                h.injectHeadingFailure(code);
                return {};
            });
        };
        t["heading"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"heading"});
            auto heading = parseHeading(need(step, path, "heading"), path + ".heading");
            if (!heading)
                throw StepError{heading.error().reason};
            return Action([heading = heading.value()](Handset& h) -> ErrorOr<void> {
                h.injectHeading(heading);
                return {};
            });
        };
        t["motion"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"sensor", "value"});
            const Json& s = need(step, path, "sensor");
            static const std::map<std::string, MotionSensor> sensors{{"accelerometer", MotionSensor::Accelerometer},
                {"gyroscope", MotionSensor::Gyroscope}, {"magnetometer", MotionSensor::Magnetometer}};
            // A sensor that is not a string is treated like an unknown name and gets the same
            // message.
            auto it = s.is_string() ? sensors.find(s.get<std::string>()) : sensors.end();
            if (it == sensors.end())
                failStep(path + ".sensor", "expected \"accelerometer\", \"gyroscope\" or \"magnetometer\"");
            const Json& v = need(step, path, "value");
            // Exactly three numeric entries are required, so [1, 2] and [1, 2, "3"] are both
            // refused.
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                failStep(path + ".value", "expected [x, y, z]");
            Vector3 value{v[0].get<double>(), v[1].get<double>(), v[2].get<double>()};
            MotionSensor sensor = it->second;
            return Action([sensor, value](Handset& h) -> ErrorOr<void> {
                h.setMotionValue(sensor, value);
                return {};
            });
        };
        t["nfcTag"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"type", "identifier"});
            // Both members are optional: a step with neither injects a tag left at NfcTag's
            // defaults.
            NfcTag tag;
            if (step.contains("type")) {
                if (!step["type"].is_string())
                    failStep(path + ".type", "expected a text");
                tag.type = step["type"].get<std::string>();
            }
            if (step.contains("identifier")) {
                const Json& id = step["identifier"];
                // Odd lengths are refused before parsing, so every pair below is whole: "04a1"
                // gives the bytes 0x04 and 0xA1.
                if (!id.is_string() || id.get<std::string>().size() % 2 != 0)
                    failStep(path + ".identifier", "expected hexadecimal digits");
                std::string hex = id.get<std::string>();
                for (std::size_t i = 0; i < hex.size(); i += 2) {
                    try {
                        std::size_t used = 0;
                        int byte = std::stoi(hex.substr(i, 2), &used, 16);
                        // stoi stops at the first character that is not hexadecimal, so "4g"
                        // parses as 4 with used at 1; this check turns that into the same refusal
                        // as an exception from stoi.
                        if (used != 2)
                            throw std::invalid_argument("hex");
                        tag.identifier.push_back(static_cast<std::uint8_t>(byte));
                    } catch (const std::exception&) {
                        failStep(path + ".identifier", "expected hexadecimal digits");
                    }
                }
            }
            return Action([tag](Handset& h) -> ErrorOr<void> {
                h.injectNfcTags({tag});
                return {};
            });
        };
        t["nfcEnd"] = [](const Json& step, const std::string& path) {
            onlyKeys(step, path, {"code"});
            // Without a code, the sessions end as cancelled by the user.
            int code = step.contains("code") ? needInt(step, path, "code", 0, 1000) : kNfcErrorUserCanceled;
            return Action([code](Handset& h) -> ErrorOr<void> {
                h.endNfcSessions(code);
                return {};
            });
        };
        return t;
    }();
    return table;
}

ScenarioPlayer::Step compileStep(const Json& step, std::size_t index)
{
    // The index is the step's position in the file, before sorting, so messages name the step as
    // it was written.
    std::string path = "step " + std::to_string(index);
    if (!step.is_object())
        failStep(path, "expected an object with \"at\" and \"set\" or \"event\"");
    ScenarioPlayer::Step out;
    if (step.contains("at")) {
        const Json& at = step["at"];
        if (!at.is_number() || at.get<double>() < 0)
            failStep(path + ".at", "expected seconds of at least 0");
        // A step without "at" keeps Step's default of 0 seconds.
        out.at = Seconds(at.get<double>());
    }
    bool hasSet = step.contains("set");
    bool hasEvent = step.contains("event");
    // True when both are present or neither is.
    if (hasSet == hasEvent)
        failStep(path, "expected exactly one of \"set\" and \"event\"");
    if (hasSet) {
        for (const auto& [key, value] : step.items())
            if (key != "at" && key != "set")
                failStep(path + "." + key, "a \"set\" step takes only \"at\" and \"set\"");
        const Json& patch = step["set"];
        if (!patch.is_object())
            failStep(path + ".set", "expected an object in the profile's format");
        // Every check of a fragment is independent of the state it lands on, so a fresh profile shows
        // now what the handset would refuse later.
        HandsetProfile probe;
        // overlay is used here only for its error; the probe is then discarded, and the raw patch
        // is what gets applied later.
        auto checked = probe.overlay(patch);
        if (!checked)
            failStep(path + ".set", checked.error().reason);
        out.description = "set";
        // The handset may still refuse the patch at run time; that refusal goes into failures
        // rather than failing parse.
        out.perform = [patch](Handset& h) { return h.apply(patch); };
        return out;
    }
    const Json& event = step["event"];
    if (!event.is_string())
        failStep(path + ".event", "expected an event name");
    auto it = compilers().find(event.get<std::string>());
    if (it == compilers().end())
        failStep(path + ".event", "unknown event \"" + event.get<std::string>() + "\"");
    out.description = event.get<std::string>();
    // The compiler validates now and may throw StepError; the Action it returns runs only at play
    // time.
    out.perform = it->second(step, path);
    return out;
}

} // namespace

ErrorOr<ScenarioPlayer> ScenarioPlayer::parse(std::string_view jsonText)
{
    // With exceptions turned off, bad JSON yields a discarded value instead of throwing.
    Json json = Json::parse(jsonText, nullptr, false);
    if (json.is_discarded())
        return Error{1, "scenario: not valid JSON"};
    if (!json.is_array())
        return Error{1, "scenario: expected a list of steps"};
    ScenarioPlayer player;
    try {
        for (std::size_t i = 0; i < json.size(); ++i)
            player.m_steps.push_back(compileStep(json[i], i));
    } catch (const StepError& e) {
        return Error{1, "scenario: " + e.message};
    }
    // The sort is stable, so equal times keep file order: steps at 1.0, 0.5 and 1.0 run as the
    // second, then the first, then the third.
    std::stable_sort(player.m_steps.begin(), player.m_steps.end(),
                     [](const Step& a, const Step& b) { return a.at < b.at; });
    return player;
}

ErrorOr<ScenarioPlayer> ScenarioPlayer::load(const std::filesystem::path& path)
{
    std::error_code ec;
    auto text = FileManager::readString(path, &ec);
    if (!text)
        return Error{2, "cannot read scenario " + path.string() + ": " + (ec ? ec.message() : "unreadable")};
    auto player = parse(*text);
    if (!player)
        return Error{player.error().code, path.filename().string() + ": " + player.error().reason};
    return player;
}

ScenarioPlayer::~ScenarioPlayer() { stop(); }

void ScenarioPlayer::play()
{
    // Cancels the pending steps of a previous run. Replacing the state below also makes any of
    // that run's tasks that still fire return early, because their weak pointer no longer locks.
    stop();
    m_state = std::make_shared<PlayState>();
    m_loop = &RunLoop::main();
    auto& loop = *m_loop;
    std::weak_ptr<PlayState> weakState = m_state;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        // Each task gets its own copy of the step and its index in the sorted list, so it does not
        // depend on the player's vector.
        Step step = m_steps[i];
        m_scheduled.push_back(loop.postAfter(step.at, [weakState, step, i] {
            auto state = weakState.lock();
            if (!state)
                return;
            // Counted before the step runs and whether or not it succeeds, so finished() turns
            // true after the last step even if some steps failed.
            ++state->run;
            auto done = step.perform(Handset::current());
            if (!done) {
                std::string line = "step " + std::to_string(i) + " (" + step.description + "): " + done.error().reason;
                LOG_ERROR("scenario {}", line);
                state->failures.push_back(std::move(line));
            }
        }));
    }
}

void ScenarioPlayer::stop()
{
    // Also keeps m_loop from being used before play has set it.
    if (m_scheduled.empty())
        return;
    // The ids of steps that have already run are passed to cancel as well; the list is cleared
    // only here.
    for (auto id : m_scheduled)
        m_loop->cancel(id);
    m_scheduled.clear();
}

std::vector<std::string> ScenarioPlayer::eventNames()
{
    std::vector<std::string> names;
    // The table is a std::map, so the names come out in sorted order.
    for (const auto& [name, compiler] : compilers())
        names.push_back(name);
    return names;
}

} // namespace host::device
