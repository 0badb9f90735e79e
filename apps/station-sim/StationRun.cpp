/*
 * Plays a whole inspection against the phone through one StationClient, using the shared Options
 * for timeouts, the --json echo and the screen picture. play drives everything in order:
 * loadScript fills the members that later steps read, then come the prepare status, the optional
 * IMEI, the item list and inspectItem for each item. inspectItem clears and starts the item, waits
 * on its start serial, and either reports the phone's own result or runs operate and sends the
 * station's verdict. After the items come displayCheck and the finish, and readReportNumber
 * watches the --screen file for a picture newer than the one recorded before the finish. Every
 * command except the item start goes through request, which sends, waits for the matching reply
 * and echoes both in JSON mode.
 */
#include "StationRun.h"

#include "ScreenReader.h"

#include "app/core/TestManager.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <thread>

namespace stationsim {

namespace {

using Clock = std::chrono::steady_clock;

// Answers of the phone's command handler (the reply header's result).
constexpr std::int16_t kSuccess = 1;
// Refusals of a start (10004): 101 ends the item at once, while 102 and 103 make inspectItem send
// the start again.
constexpr std::int16_t kItemNotInRun = 101;
constexpr std::int16_t kCheckScreenNotInFront = 102;
constexpr std::int16_t kDisplayPageInFront = 103;
// A test screen's "ready, waiting for the station" in its type-5 envelope.
constexpr int kWaitsForStation = 3;
// The camera's focus: the screen focuses and answers nothing, so the station does not wait for a reply.
constexpr int kFocusOperation = 1013;

// Elapsed seconds on the steady clock, so a change of the wall clock neither stretches nor cuts a
// wait.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Parsing runs with exceptions off, so a missing body, malformed text or a non-object all become
// an empty object that callers can query with contains and value without further checks.
nlohmann::json bodyOf(const StationFrame& frame)
{
    if (!frame.body)
        return nlohmann::json::object();
    auto parsed = nlohmann::json::parse(*frame.body, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

// Every address in a reply: the files a screen hands over lie on the phone's file server.
void collectFileUrls(const nlohmann::json& value, std::vector<std::string>& out)
{
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.rfind("http://", 0) == 0)
            out.push_back(text);
    } else if (value.is_object() || value.is_array()) {
        for (const auto& member : value)
            collectFileUrls(member, out);
    }
}

// What a fetched file holds, by its first bytes.
std::string kindOf(const std::string& bytes)
{
    // Each size check keeps the compared range inside the bytes; for example an MP4 needs 8 bytes
    // because "ftyp" is compared at offsets 4 to 7.
    auto starts = [&](std::string_view magic, std::size_t at = 0) { return bytes.compare(at, magic.size(), magic) == 0; };
    if (bytes.size() >= 3 && starts("\xFF\xD8\xFF"))
        return "JPEG";
    if (bytes.size() >= 8 && starts("ftyp", 4))
        return "MP4";
    if (bytes.size() >= 12 && starts("RIFF") && starts("WAVE", 8))
        return "WAV";
    if (bytes.size() >= 8 && starts("\x89PNG"))
        return "PNG";
    return "data";
}

} // namespace

// An id matching no catalogue entry is shown in hex, e.g. 32 gives "item 0x20".
std::string StationRun::itemName(std::int64_t itemId)
{
    // The registry's keys; the biometric item's key depends on the phone, so both are named.
    std::string name;
    for (const auto& spec : TestManager::catalogue())
        if (spec.id == itemId)
            name += (name.empty() ? "" : "/") + std::string(spec.key);
    if (!name.empty())
        return name;
    std::ostringstream text;
    text << "item 0x" << std::hex << itemId;
    return text.str();
}

// Operations are sent in this order, each followed by its hold; an item not listed gets none, so
// operate returns empty text and inspectItem gives only the verdict.
std::vector<StationRun::Operation> StationRun::operationsFor(std::int64_t itemId)
{
    switch (itemId) {
    case 0x20000000: // the recorder: record, fetch the recording, play the test sound on both outputs
        return {{1001, {{"bitRate", 16}, {"channel", 1}, {"sampleRate", 44100}, {"encode", "wav"}}, 2.0},
                {1002, nlohmann::json::object(), 0},
                {1005, nlohmann::json::object(), 1.0},
                {1006, nlohmann::json::object(), 0},
                {1003, nlohmann::json::object(), 1.0},
                {1004, nlohmann::json::object(), 0}};
    case 0x20: // the rear camera: focus (answered by nobody; a moment for the lens), a photo, a short video, a
               // photo and a clip on each camera named
        return {{1013, nlohmann::json::object(), 1.0},
                {1009, {{"needFocusing", true}}, 0},
                {1011, nlohmann::json::object(), 2.0},
                {1007, nlohmann::json::object(), 0},
                {1017, {{"cameraTypes", nlohmann::json::array({"main_camera"})}}, 0},
                {1016, {{"cameraTypes", nlohmann::json::array({"main_camera"})}}, 0}};
    case 0x40: // the front camera: a photo and a short video
        return {{1009, nlohmann::json::object(), 0}, {1011, nlohmann::json::object(), 2.0}, {1007, nlohmann::json::object(), 0}};
    case 0x1: // the touch grid: the blocks left untouched, then its screenshot
        return {{1014, nlohmann::json::object(), 0}, {1007, nlohmann::json::object(), 0}};
    case 0x200: // 3D Touch: the pressure
        return {{1015, nlohmann::json::object(), 0}};
    case 0x400: // vibration: on, felt, off
        return {{1012, nlohmann::json::object(), 1.0}, {1007, nlohmann::json::object(), 0}};
    case 0x2000000: // the torch
        return {{1010, nlohmann::json::object(), 1.0}};
    default:
        return {};
    }
}

// In JSON mode the line is wrapped in an object with direction "run", so the output stays one JSON
// object per line like the printed frames.
void StationRun::say(const std::string& line)
{
    if (m_options.json)
        std::cout << dump({{"direction", "run"}, {"line", line}}) << std::endl;
    else
        std::cout << line << std::endl;
}

// An empty path keeps every default. A member of the wrong type is ignored, but a bad entry under
// itemTimeouts or verdicts fails the whole script, which makes play return 2.
bool StationRun::loadScript(const std::string& path)
{
    if (path.empty())
        return true;
    std::ifstream in(path);
    if (!in) {
        std::cerr << "station-sim: cannot read the run script " << path << "\n";
        return false;
    }
    auto script = nlohmann::json::parse(in, nullptr, false);
    if (!script.is_object()) {
        std::cerr << "station-sim: the run script " << path << " is not a JSON object\n";
        return false;
    }
    if (script.contains("imei") && script["imei"].is_string())
        m_imei = script["imei"].get<std::string>();
    if (script.contains("finish") && script["finish"].is_object())
        m_finish = script["finish"];
    if (script.contains("itemTimeout") && script["itemTimeout"].is_number())
        m_itemTimeout = script["itemTimeout"].get<double>();
    if (script.contains("reportTimeout") && script["reportTimeout"].is_number())
        m_reportTimeout = script["reportTimeout"].get<double>();
    if (script.contains("itemTimeouts") && script["itemTimeouts"].is_object()) {
        // By item id or by the registry's key of the item.
        for (const auto& [key, value] : script["itemTimeouts"].items()) {
            char* end = nullptr;
            // Base 0 reads decimal, 0x hex and leading-0 octal, so "32" and "0x20" both give 32;
            // any other key is looked up as a registry key, and the last catalogue match wins.
            std::int64_t id = std::strtoll(key.c_str(), &end, 0);
            // An empty key would pass strtoll with end already on the terminator, so it is caught
            // here and looked up by name instead.
            if (key.empty() || *end != '\0') {
                id = -1;
                for (const auto& spec : TestManager::catalogue())
                    if (spec.key == key)
                        id = spec.id;
            }
            // A negative id means an unknown key here; a negative numeric key is refused the same
            // way.
            if (id < 0 || !value.is_number() || value.get<double>() < 0) {
                std::cerr << "station-sim: an item's wait is {\"<item id or key>\": seconds}: " << key << "\n";
                return false;
            }
            m_itemTimeouts[id] = value.get<double>();
        }
    }
    if (script.contains("verdicts") && script["verdicts"].is_object()) {
        for (const auto& [key, value] : script["verdicts"].items()) {
            char* end = nullptr;
            const long long id = std::strtoll(key.c_str(), &end, 0);
            // Verdict keys are read only as numeric item ids; registry keys are not looked up
            // here.
            if (*end != '\0' || !value.is_number_integer()) {
                std::cerr << "station-sim: a verdict is {\"<item id>\": code}: " << key << "\n";
                return false;
            }
            m_verdicts[id] = value.get<int>();
        }
    }
    return true;
}

// Returns nullopt when the send fails or no matching reply arrives within the timeout. In JSON
// mode the sent header carries the serial the client assigned, cast to 16 bits as the header holds
// it.
std::optional<StationFrame> StationRun::request(std::int16_t command, const nlohmann::json& body, double timeout)
{
    const std::string text = body.is_null() ? std::string() : dump(body);
    auto serial = m_client.send(command, text);
    if (!serial)
        return std::nullopt;
    if (m_options.json) {
        TestHeader sent;
        sent.mCommandId = command;
        sent.mSerialNo = static_cast<std::int16_t>(*serial);
        print(m_options, ">>", sent, text.empty() ? std::nullopt : std::optional<std::string>(text));
    }
    auto reply = m_client.readReply(command, *serial, host::Seconds(timeout));
    if (!reply)
        return std::nullopt;
    if (m_options.json)
        print(m_options, "<<", reply->header, reply->body);
    return *reply;
}

// Each operation goes out as 10005 with its operationId merged into its data. Every http address
// in a reply is downloaded, and only status-200 files count toward the summary.
std::string StationRun::operate(std::int64_t itemId)
{
    const auto operations = operationsFor(itemId);
    if (operations.empty())
        return {};
    std::size_t answered = 0, files = 0, bytes = 0;
    std::vector<std::string> kinds;
    for (const auto& operation : operations) {
        nlohmann::json data = operation.data;
        data["operationId"] = operation.id;
        // The focus gets no wait at all. Every other operation waits the larger of --timeout and
        // 15 s, so with the default 5 s it waits 15 s.
        const double wait = operation.id == kFocusOperation ? 0.0 : std::max(m_options.timeout, 15.0);
        auto reply = request(10005, {{"data", data}}, wait);
        if (reply) {
            ++answered;
            std::vector<std::string> urls;
            collectFileUrls(bodyOf(*reply), urls);
            for (const auto& url : urls) {
                const auto file = download(m_options, url);
                if (file.status == 200) {
                    ++files;
                    bytes += file.body.size();
                    kinds.push_back(kindOf(file.body));
                }
            }
        }
        // The hold runs whether or not the operation was answered; for example, the recorder's
        // 1001 is held 2.0 s before 1002 is sent.
        if (operation.holdSeconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(operation.holdSeconds));
    }
    std::ostringstream text;
    text << operations.size() << " operations, " << answered << " answered";
    // For example, 6 operations with 6 replies and one fetched WAV give "6 operations, 6 answered,
    // 1 file: WAV (N bytes)".
    if (files)
    {
        text << ", " << files << (files == 1 ? " file" : " files");
        for (std::size_t i = 0; i < kinds.size(); ++i)
            text << (i == 0 ? ": " : " ") << kinds[i];
        text << " (" << bytes << " bytes)";
    }
    return text.str();
}

// Reads the item list (10002 type 4) and returns the first entry for this item with a numeric
// "result". It returns nullopt when there is no reply, the list is malformed or the item is
// absent.
std::optional<int> StationRun::storedResult(std::int64_t itemId)
{
    auto list = request(10002, {{"type", 4}}, m_options.timeout);
    if (!list)
        return std::nullopt;
    const auto body = bodyOf(*list);
    if (!body.contains("data") || !body["data"].is_object() || !body["data"].contains("items") || !body["data"]["items"].is_array())
        return std::nullopt;
    for (const auto& item : body["data"]["items"])
        if (item.is_object() && item.value("itemId", std::int64_t{-1}) == itemId && item.contains("result") && item["result"].is_number())
            return item["result"].get<int>();
    return std::nullopt;
}

// The verdict is the script's code for the item, or 1 when the script names none. Only giveVerdict
// sets stationDecided, and its line ends with "(not taken)" unless the 10003 reply reports
// success.
StationRun::Outcome StationRun::inspectItem(std::int64_t itemId)
{
    const auto verdictIt = m_verdicts.find(itemId);
    const int verdict = verdictIt == m_verdicts.end() ? 1 : verdictIt->second;
    auto giveVerdict = [&](const std::string& before) {
        auto reply = request(10003, {{"type", 5}, {"data", {{"itemId", itemId}, {"result", verdict}}}}, m_options.timeout);
        Outcome outcome;
        outcome.stationDecided = true;
        outcome.line = before + "station's verdict " + std::to_string(verdict) +
                       (reply && reply->header.mResult == kSuccess ? "" : " (not taken)");
        return outcome;
    };

    // A fresh start: the item's stored result is cleared, so a result that appears afterwards is this
    // run's (a test that decides without telling the station is seen in the item list).
    request(10007, {{"data", {{"itemIds", nlohmann::json::array({itemId})}}}}, m_options.timeout);
    // The item's own wait, or the script-wide itemTimeout (20 s by default). A single start time
    // bounds the inner waits and every restart together.
    const auto ownWait = m_itemTimeouts.find(itemId);
    const double itemTimeout = ownWait == m_itemTimeouts.end() ? m_itemTimeout : ownWait->second;
    const auto started = Clock::now();
    // Each pass sends a fresh start with a new serial. A pass repeats only after a 102 or 103
    // refusal, 300 ms later.
    while (secondsSince(started) < itemTimeout) {
        auto serial = m_client.send(10004, dump({{"data", {{"itemId", itemId}}}}));
        if (!serial)
            return {"the link is gone", false};
        // The start's answers come under its serial number: a refusal in the header, or the test's
        // envelope (type 5) when it waits for the station or has decided.
        bool retry = false;
        auto lastLook = Clock::now();
        while (secondsSince(started) < itemTimeout) {
            // Short 0.25 s reads let the loop notice a lost link and check the stored result every
            // 0.5 s while the start stays silent.
            auto frame = m_client.readReply(10004, *serial, host::Seconds(0.25));
            if (!frame) {
                if (!m_client.isConnected())
                    return {"the link is gone", false};
                if (secondsSince(lastLook) >= 0.5) {
                    lastLook = Clock::now();
                    // Only a nonzero stored result ends the wait; 0 is treated as undecided.
                    if (auto stored = storedResult(itemId); stored && *stored != 0)
                        return {"the phone's test: " + std::to_string(*stored), false};
                }
                continue;
            }
            // These frames are read directly rather than through request, so they are echoed here.
            if (m_options.json)
                print(m_options, "<<", frame->header, frame->body);
            const auto result = frame->header.mResult;
            if (result == kCheckScreenNotInFront || result == kDisplayPageInFront) {
                retry = true; // the screen of the item before is still going away
                break;
            }
            if (result == kItemNotInRun)
                return {"not in the phone's run", false};
            const auto body = bodyOf(*frame);
            const auto& data = body.contains("data") && body["data"].is_object() ? body["data"] : nlohmann::json::object();
            // Frames without the type-5 envelope, and envelopes without a usable result, are
            // skipped and the wait goes on.
            if (body.value("type", 0) != 5)
                continue;
            // The charging screen announces itself with "value" 2 in place of "result" 3.
            const bool announced = !data.contains("result") && data.contains("value");
            if (!announced && (!data.contains("result") || !data["result"].is_number()))
                continue;
            const int phoneResult = announced ? kWaitsForStation : data["result"].get<int>();
            // Any code other than 3 means the test decided by itself; the item ends with that code
            // and no verdict is sent.
            if (phoneResult != kWaitsForStation)
                return {"the phone's test: " + std::to_string(phoneResult), false};
            // A waiting screen gets its operations first, and the verdict line is prefixed with
            // their summary and "; ".
            const std::string done = operate(itemId);
            return giveVerdict(done.empty() ? std::string() : done + "; ");
        }
        // Without a retry the inner loop ended by running out of time, so nothing more is sent for
        // the item.
        if (!retry)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Reached when the item's wait runs out, including when the phone kept refusing with 102 or
    // 103 until then.
    return giveVerdict("no answer from the phone; ");
}

// The page is opened with a wait of at least 10 s. Each of the five colours is sent at brightness
// 1.0 and counted only on success, and the page is closed however many colours showed.
void StationRun::displayCheck()
{
    // The screen's colours, each shown full screen for the station's camera.
    auto opened = request(10100, {{"type", 12}}, std::max(m_options.timeout, 10.0));
    if (!opened || opened->header.mResult != kSuccess) {
        say("display check: the page did not open");
        return;
    }
    std::size_t shown = 0;
    for (const char* colour : {"#FF0000", "#00FF00", "#0000FF", "#FFFFFF", "#000000"}) {
        auto reply = request(10101, {{"type", 12}, {"data", {{"color", colour}, {"screenLight", 1.0}}}}, m_options.timeout);
        shown += reply && reply->header.mResult == kSuccess;
    }
    auto closed = request(10102, {{"type", 12}, {"data", nlohmann::json::object()}}, std::max(m_options.timeout, 10.0));
    say("display check: " + std::to_string(shown) + " of 5 colours shown" +
        (closed && closed->header.mResult == kSuccess ? "" : ", the page did not close"));
}

// Polls every 200 ms for up to reportTimeout (120 s by default) and decodes the picture only when
// its write time differs from the last one seen, starting from the time recorded before the
// finish. The first non-empty code is returned, and a missing or unreadable file just keeps the
// wait going.
std::optional<std::string> StationRun::readReportNumber()
{
    if (m_options.screen.empty())
        return std::nullopt;
    const auto started = Clock::now();
    std::error_code error;
    auto lastSeen = m_screenBeforeFinish;
    while (secondsSince(started) < m_reportTimeout) {
        const auto written = std::filesystem::last_write_time(m_options.screen, error);
        if (!error && written != lastSeen) {
            lastSeen = written;
            for (const auto& code : codesOnScreen(m_options.screen))
                if (!code.empty())
                    return code;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

int StationRun::play(const std::string& scriptPath)
{
    if (!loadScript(scriptPath))
        return 2;
    const auto started = Clock::now();
    auto status = request(10001, nullptr, m_options.timeout);
    if (!status) {
        say("the phone does not answer its prepare status");
        return 1;
    }
    say("phone: prepare status " + std::to_string(status->header.mResult));
    if (m_imei) {
        // IMEI set as type 8 with itemId 4; a refusal is reported but the run goes on.
        auto set = request(10003, {{"type", 8}, {"data", {{"itemId", 4}, {"imei", *m_imei}}}}, m_options.timeout);
        say(std::string("IMEI given to the phone") + (set && set->header.mResult == kSuccess ? "" : ": refused"));
    }
    auto list = request(10002, {{"type", 4}}, m_options.timeout);
    if (!list) {
        say("the phone does not list its items");
        return 1;
    }
    std::vector<std::int64_t> items;
    const auto listed = bodyOf(*list);
    // Entries without an integer itemId are skipped, and an empty list goes straight to the
    // display check.
    if (listed.contains("data") && listed["data"].is_object() && listed["data"].contains("items") && listed["data"]["items"].is_array())
        for (const auto& item : listed["data"]["items"])
            if (item.is_object() && item.contains("itemId") && item["itemId"].is_number_integer())
                items.push_back(item["itemId"].get<std::int64_t>());
    say("items: " + std::to_string(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto outcome = inspectItem(items[i]);
        std::ostringstream line;
        // With 10 or more items, the numbers below 10 get a leading space, e.g. "[ 3/12]", so the
        // lines align.
        line << "[" << (i + 1 < 10 && items.size() >= 10 ? " " : "") << i + 1 << "/" << items.size() << "] " << itemName(items[i])
             << ": " << outcome.line;
        say(line.str());
        // Checked after every item so that a dropped link ends the run rather than letting each
        // remaining item wait out its time.
        if (!m_client.isConnected()) {
            say("the link to the phone is gone");
            return 1;
        }
    }
    displayCheck();
    // Only a picture of the screen taken after the finish can show this report's number.
    std::error_code error;
    // Recorded before the finish is sent. Without --screen, or when the time cannot be read, it is
    // min(), so any picture found afterwards counts as new.
    m_screenBeforeFinish = m_options.screen.empty() ? std::filesystem::file_time_type::min()
                                                    : std::filesystem::last_write_time(m_options.screen, error);
    if (error)
        m_screenBeforeFinish = std::filesystem::file_time_type::min();
    // The finish gets a wait of at least 60 s and carries the script's "finish" object, or the
    // default one.
    auto finish = request(10008, {{"type", 11}, {"data", m_finish}}, std::max(m_options.timeout, 60.0));
    if (!finish || finish->header.mResult != kSuccess) {
        say(finish ? "finish refused (10008 result " + std::to_string(finish->header.mResult) + ")" : "no answer to the finish");
        return 1;
    }
    say("finish: the phone filed the station's report");
    auto number = readReportNumber();
    if (!number) {
        say(m_options.screen.empty() ? "no --screen picture to read the report number off"
                                     : "no report number on the phone's screen");
        return 1;
    }
    char took[64];
    // The whole run's elapsed time to one decimal, e.g. " (42.7 s)".
    std::snprintf(took, sizeof took, " (%.1f s)", secondsSince(started));
    say("report: " + *number + took);
    return 0;
}

} // namespace stationsim
