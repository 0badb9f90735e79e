// A station drives a running application over its socket, as at the recycling site: the application
// runs with nobody at the phone (or an operator who only picks the station flow), station-sim is the
// station.
#include "E2ESupport.h"

#include "app/core/Util.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/UserDefaults.h"
#include "host/graphics/ImageCodec.h"
#include "tests/support/BarcodeDecode.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <signal.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <regex>
#include <set>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One run of station-sim: its exit status and the frames it printed.
struct StationRun {
    int status = -1;
    std::vector<json> frames;
    std::string output;

    // The replies (and events) the phone sent, in order.
    std::vector<json> received() const
    {
        std::vector<json> out;
        for (const auto& frame : frames)
            if (frame.value("direction", "") == "<<" || frame.value("direction", "") == "event")
                out.push_back(frame);
        return out;
    }
};

class StationInspectionTest : public ::testing::Test {
protected:
    e2e::TempDir dir;
    std::unique_ptr<e2e::Stub> stub;
    std::filesystem::path home;
    std::filesystem::path profile;
    std::unique_ptr<e2e::Process> app;
    std::string port;

    void SetUp() override
    {
        for (const char* name : {"inspection-app", "server-stub", "station-sim"})
            if (!std::filesystem::exists(e2e::program(name)))
                GTEST_SKIP() << name << " is not built";
        home = dir.path() / "home";
        stub = std::make_unique<e2e::Stub>(dir.path() / "stub.log");
        ASSERT_TRUE(stub->ok());
        // The default phone with its SIM card taken out, as the operator does before a station
        // inspection (a SIM card left in stops the report on channels that block it).
        std::ifstream in(std::filesystem::path(INSPECTION_PROFILES_DIR) / "iphone.json");
        json phone = json::parse(in);
        phone["cellular"]["slots"] = json::object();
        phone["cellular"]["subscriberCarrier"] = nullptr;
        profile = dir.path() / "iphone-without-sim.json";
        std::ofstream(profile) << phone.dump(2);
    }

    void TearDown() override
    {
        if (app)
            app->kill(SIGTERM);
    }

    std::vector<std::string> appArgs(const std::string& until, const std::string& clock, const std::string& person)
    {
        return {"--home", home.string(), "--server", stub->url(), "--profile", profile.string(), "--clock", clock,
                "--operator", person, "--until", until, "--timeout", "480", "--ephemeral-station-ports"};
    }

    // The first launch on the home: the start-up chain, after which the channel's station switch is known.
    void firstLaunch()
    {
        e2e::Process first(e2e::program("inspection-app"), appArgs("home", "fast", "auto"));
        ASSERT_EQ(first.wait(120s), 0) << first.output();
    }

    // The application left running for the station; port is its station socket.
    void startForTheStation(const std::string& clock, const std::string& person)
    {
        app = std::make_unique<e2e::Process>(e2e::program("inspection-app"), appArgs("forever", clock, person));
        ASSERT_TRUE(app->waitForOutput("screen: ZQHomeController", 120s)) << app->output();
        std::smatch match;
        const std::string started = app->output();
        ASSERT_TRUE(std::regex_search(started, match, std::regex("station socket server: port (\\d+)"))) << started;
        port = match[1].str();
    }

    // The phone's profile, changed by edit.
    template <typename Edit>
    void editPhone(Edit edit)
    {
        std::ifstream in(profile);
        json phone = json::parse(in);
        in.close();
        edit(phone);
        std::ofstream(profile) << phone.dump(2);
    }

    // The application at the station's quality check, on the main camera's screen that the station
    // opened; the station's start command as it ran.
    static constexpr int kMainCamera = 0x20;
    StationRun openTheMainCameraForTheStation()
    {
        firstLaunch();
        startForTheStation("fast", "none");
        if (HasFailure())
            return {};
        EXPECT_EQ(station({"step", "8"}).status, 0);
        EXPECT_TRUE(app->waitForOutput("screen: ZQQualityCheckController", 30s)) << app->output();
        auto start = station({"start", std::to_string(kMainCamera)});
        EXPECT_TRUE(app->waitForOutput("screen: ZQCameraTestViewController", 30s)) << app->output();
        return start;
    }

    StationRun station(std::vector<std::string> commands, const std::string& timeout = "10")
    {
        std::vector<std::string> args{"--port", port, "--timeout", timeout, "--json"};
        args.insert(args.end(), commands.begin(), commands.end());
        e2e::Process sim(e2e::program("station-sim"), args);
        StationRun run;
        run.status = sim.wait(120s);
        run.output = sim.output();
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            auto frame = json::parse(line, nullptr, false);
            if (frame.is_object())
                run.frames.push_back(frame);
        }
        return run;
    }

    // The items the phone lists for the station (10002 type 4), by their ids.
    std::vector<int> listedItems()
    {
        auto run = station({"items"});
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<int> ids;
        for (const auto& frame : run.received())
            if (frame.value("commandId", 0) == 10002) {
                const auto items = frame.value("/body/data/items"_json_pointer, json::array());
                for (const auto& item : items)
                    ids.push_back(item.value("itemId", 0));
            }
        return ids;
    }

    // Starts every item (10004). An automatic test answers with its verdict (type 5) under the
    // command; a test screen announces that it is ready (result 3, the charging screen "value" 2) and
    // waits for the station's verdict (10003 type 5), after which the quality check is in front again; an item whose test
    // this build lacks stays silent, and the station gives its verdict too. The ids the phone itself
    // decided.
    std::set<int> startEveryItem(const std::vector<int>& items)
    {
        std::set<int> tested;
        for (int id : items) {
            SCOPED_TRACE(id);
            const auto shownBefore = count(app->output(), "screen: ZQQualityCheckController");
            const auto screensBefore = count(app->output(), "screen: ");
            auto run = station({"start", std::to_string(id)}, "5");
            std::optional<int> phoneResult;
            for (const auto& frame : run.received()) {
                if (frame.value("commandId", 0) != 10004)
                    continue;
                // Never "not in the run" (101) nor "quality check not in front" (102, 103).
                EXPECT_EQ(frame.value("result", 0), 1) << run.output;
                // Members looked up with value() or contains(): a const json's [] with a missing
                // key reads past its object (the charging screen's data has no "result").
                const auto body = frame.value("body", json::object());
                const auto data = body.is_object() ? body.value("data", json::object()) : json::object();
                if (!data.is_object() || body.value("type", 0) != 5 || data.value("itemId", 0) != id)
                    continue;
                if (data.contains("result") && data["result"].is_number())
                    phoneResult = data["result"].get<int>();
                // The charging screen announces itself with "value" 2 instead of "result" 3.
                else if (data.contains("value"))
                    phoneResult = 3;
            }
            if (phoneResult && *phoneResult != 3) {
                tested.insert(id);
                continue;
            }
            if (!phoneResult) {
                EXPECT_NE(run.status, 0) << "an unanswered start must show as such: " << run.output;
            }
            if (phoneResult) {
                // A screen may announce itself before it is in front: the station judges what it sees
                // on the phone, so the verdict goes once the screen has been shown (a verdict that came
                // first would take the screen away before the terminal ever named it).
                const auto deadline = std::chrono::steady_clock::now() + 30s;
                while (count(app->output(), "screen: ") <= screensBefore && std::chrono::steady_clock::now() < deadline)
                    app->pump();
                EXPECT_GT(count(app->output(), "screen: "), screensBefore) << app->output();
            }
            auto verdict = station({"result", std::to_string(id), "1"});
            EXPECT_EQ(verdict.status, 0) << verdict.output;
            for (const auto& frame : verdict.received())
                if (frame.value("commandId", 0) == 10003) {
                    EXPECT_EQ(frame.value("result", 0), 1) << frame.dump();
                }
            if (phoneResult) {
                // The screen takes the verdict and goes; the quality check is in front again.
                const auto deadline = std::chrono::steady_clock::now() + 30s;
                while (count(app->output(), "screen: ZQQualityCheckController") <= shownBefore &&
                       std::chrono::steady_clock::now() < deadline)
                    app->pump();
                EXPECT_GT(count(app->output(), "screen: ZQQualityCheckController"), shownBefore) << app->output();
            }
        }
        return tested;
    }

    // The operator's number was scanned and the damage questions answered at an earlier inspection
    // on this phone: the station tile goes straight to the quality check in the station flow. The
    // operator picks that flow on the home screen and hands the phone to the station.
    void startInTheStationFlow()
    {
        {
            host::AppEnvironment env({home, nullptr, {}, {}});
            auto* previous = host::AppEnvironment::install(&env);
            Util::enSaveForKeyWithStringValue("EmployeeNo", std::string_view("E10017788"));
            Util::enSaveForKeyWithBoolValue("isBackShellNormal", true);
            Util::enSaveForKeyWithIntValue("ScreenBrokenValue", 1);
            host::UserDefaults::standard().synchronize();
            host::AppEnvironment::install(previous);
        }
        const auto script = dir.path() / "operator.json";
        std::ofstream(script) << json{{"screens", {{"ZQHomeController", {{{"wait", 2}}, {{"tap", "Tarvo质检"}}}}}},
                                      {"otherScreens", "none"}}
                                         .dump();
        startForTheStation("real", script.string());
    }

    static std::size_t count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }

    std::string logText() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(home / "Library" / "Caches" / "Logs")) {
            std::ifstream in(entry.path());
            text += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return text;
    }
};

TEST_F(StationInspectionTest, TheStationStartsTheCheckFromTheHomeScreenAndEveryItemItListed)
{
    firstLaunch();
    startForTheStation("fast", "none");
    auto items = listedItems();
    ASSERT_FALSE(items.empty());
    ASSERT_NE(std::find(items.begin(), items.end(), 8192), items.end()) << "the Wi-Fi item";

    // Start checking: nobody's run is loaded, so the home screen opens its quality-check tile, with
    // the station handler and outside the station flow (the station tile chooses that flow).
    auto step = station({"step", "8"});
    ASSERT_EQ(step.status, 0) << step.output;
    ASSERT_TRUE(app->waitForOutput("screen: ZQQualityCheckController", 30s)) << app->output();

    auto tested = startEveryItem(items);
    // The Wi-Fi item, which the phone itself listed, is found and tested.
    EXPECT_TRUE(tested.count(8192)) << app->output();
    const std::string log = logText();
    EXPECT_EQ(log.find("Can not find test item"), std::string::npos);
    EXPECT_NE(log.find("Tarvo新流程：0"), std::string::npos);
}

TEST_F(StationInspectionTest, AStationFlowEndsInAReportWhoseNumberTheStationReads)
{
    firstLaunch();
    startInTheStationFlow();
    ASSERT_TRUE(app->waitForOutput("screen: ZQQualityCheckController", 60s)) << app->output();

    // The station gives the IMEI it read, tests every item and finishes.
    auto imei = station({"imei-set", "356789104512345"});
    ASSERT_EQ(imei.status, 0) << imei.output;
    auto items = listedItems();
    ASSERT_FALSE(items.empty());
    auto tested = startEveryItem(items);
    EXPECT_TRUE(tested.count(8192)) << app->output();
    // The motion sensor's screen announces itself as it loads and the station's verdict ends it within
    // milliseconds: it is named on the terminal all the same.
    EXPECT_NE(app->output().find("screen: ZQGsensorViewController\n"), std::string::npos) << app->output();

    auto finish = station({"finish", R"({"inspectionReportId":"AI-2024-0007","machineId":"M-3","stayBright":true})"}, "60");
    ASSERT_EQ(finish.status, 0) << finish.output;
    bool accepted = false;
    for (const auto& frame : finish.received())
        accepted |= frame.value("commandId", 0) == 10008 && frame.value("result", 0) == 1;
    EXPECT_TRUE(accepted) << finish.output;

    // The phone creates the report and shows its number as a code for the station's camera.
    ASSERT_TRUE(app->waitForOutput("report screen: ", 120s)) << app->output();
    const std::string output = app->output();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(output, match, std::regex("report: (\\S+)"))) << output;
    const std::string number = match[1];
    const auto creates = [&] {
        std::size_t n = 0;
        for (const auto& path : stub->paths())
            n += path == "POST /opt-app-service/create-report";
        return n;
    }();
    EXPECT_EQ(creates, 1u) << output;
    // The compass (0x100000), an automatic test, answered the station's start itself with its type-5
    // frame at its end; its verdict is the station's (type 3) in the report.
    EXPECT_TRUE(tested.count(0x100000)) << output;
    ASSERT_TRUE(app->waitForOutput("\nrun: ", 30s)) << app->output();
    EXPECT_NE(app->output().find("\n  Compass            station   正常 (1)  指南针\n"), std::string::npos) << app->output();
    for (const auto& request : stub->requests()) {
        if (request.value("path", "") != "/opt-app-service/create-report")
            continue;
        const auto body = json::parse(request.value("body", ""), nullptr, false);
        ASSERT_TRUE(body.is_object() && body["codes"].is_array()) << request.dump();
        json compass;
        for (const auto& code : body["codes"])
            if (code.value("appPricePropertyCode", "") == "Compass")
                compass = code;
        ASSERT_TRUE(compass.is_object()) << body.dump();
        EXPECT_EQ(compass["appPricePropertyValue"], 1);
        EXPECT_EQ(compass["type"], 3);
    }
    auto picture = host::ui::imageFromFile(home / "report.png");
    ASSERT_NE(picture, nullptr);
    bool read = false;
    for (const auto& code : testsupport::decodeBarcodes(*picture))
        read |= code.text == number;
    EXPECT_TRUE(read) << "the station cannot read " << number << " off the screen";
    const std::string log = logText();
    EXPECT_NE(log.find("Tarvo新流程：1"), std::string::npos);
    EXPECT_EQ(log.find("Can not find test item"), std::string::npos);
}

TEST_F(StationInspectionTest, AnUnknownBadgeIsRefusedAndReadAgainAListedOneOpensTheStationFlow)
{
    firstLaunch();
    // The damage questions were answered at an earlier inspection; no operator number is stored.
    {
        host::AppEnvironment env({home, nullptr, {}, {}});
        auto* previous = host::AppEnvironment::install(&env);
        Util::enSaveForKeyWithBoolValue("isBackShellNormal", true);
        Util::enSaveForKeyWithIntValue("ScreenBrokenValue", 1);
        host::UserDefaults::standard().synchronize();
        host::AppEnvironment::install(previous);
    }
    // The operator picks the station flow and shows a badge the servers do not know, then a listed one.
    const auto script = dir.path() / "operator.json";
    std::ofstream(script) << json{{"screens",
                                   {{"ZQHomeController", {{{"wait", 2}}, {{"tap", "Tarvo质检"}}}},
                                    {"ScanCodeViewController", {{{"wait", 1}}, {{"badge", "E4242"}}, {{"wait", 5}}, {{"badge", "E1002"}}}}}},
                                  {"otherScreens", "none"}}
                                     .dump();
    startForTheStation("real", script.string());
    ASSERT_TRUE(app->waitForOutput("screen: ZQQualityCheckController", 90s)) << app->output();
    std::vector<std::string> asked;
    for (const auto& request : stub->requests())
        if (request.value("path", "") == "/opt-app-service//observer/simple")
            asked.push_back(request.value("query", ""));
    ASSERT_GE(asked.size(), 2u) << app->output();
    EXPECT_NE(app->output().find("shows the badge E4242 (Code 128) to the camera"), std::string::npos);
    EXPECT_NE(app->output().find("shows the badge E1002 (Code 128) to the camera"), std::string::npos);
}

TEST_F(StationInspectionTest, TheStationRecordsFetchesTheRecordingAndPlaysTonesOnTheRecorderItem)
{
    constexpr int kRecorder = 536870912;
    firstLaunch();
    startForTheStation("fast", "none");
    ASSERT_TRUE(app->waitForOutput("station file server: port", 60s)) << app->output();
    // The whole line.
    std::smatch match;
    std::string shown = app->output();
    for (int i = 0; i < 100 && !std::regex_search(shown, match, std::regex("station file server: port (\\d+)\n")); ++i) {
        app->pump();
        shown = app->output();
    }
    ASSERT_TRUE(std::regex_search(shown, match, std::regex("station file server: port (\\d+)\n"))) << shown;
    const std::string filePort = match[1].str();
    ASSERT_EQ(station({"step", "8"}).status, 0);
    ASSERT_TRUE(app->waitForOutput("screen: ZQQualityCheckController", 30s)) << app->output();

    // The screen announces itself and tells the station it need not send audio.
    auto start = station({"start", std::to_string(kRecorder)});
    bool announced = false;
    for (const auto& frame : start.received())
        if (frame.value("commandId", 0) == 10004 && frame["body"].value("type", 0) == 5)
            announced = frame["body"]["data"] == json{{"result", 3}, {"itemId", kRecorder}, {"noNeedSendAudio", 1}};
    EXPECT_TRUE(announced) << start.output;
    ASSERT_TRUE(app->waitForOutput("screen: RecorderViewController", 30s)) << app->output();

    // The phone's reply data to one operation (10005).
    // lingerSeconds: how long the station stays connected after the reply before it goes on.
    auto operation = [&](const std::string& id, const std::string& data = "{}", const char* lingerSeconds = "0") {
        auto run = station({"--linger", lingerSeconds, "op", id, data}, "10");
        EXPECT_EQ(run.status, 0) << run.output;
        for (const auto& frame : run.received())
            if (frame.value("commandId", 0) == 10005 && frame["body"].value("type", 0) == 6)
                return frame["body"]["data"];
        return json();
    };
    // Fetches a file the phone offered, as the station does; its path on this machine.
    auto fetch = [&](const std::string& url, const std::string& name) {
        const auto out = dir.path() / name;
        auto run = station({"--file-port", filePort, "fetch", url, out.string()});
        EXPECT_EQ(run.status, 0) << run.output;
        return out;
    };
    auto wavOf = [](const std::filesystem::path& path) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (f)
            sf_close(f);
        return std::make_tuple(f != nullptr, info.samplerate, info.channels, static_cast<double>(info.frames) / std::max(1, info.samplerate));
    };
    const std::string wav16k = R"({"bitRate":16,"channel":1,"sampleRate":16000,"encode":"wav"})";

    // The station lets the phone record for more than the four seconds a person's recording lasts
    // (the phone's clock follows the wall clock while a station is connected).
    auto recording = operation("1001", wav16k, "5.5");
    EXPECT_EQ(recording.value("result", 0), 1) << recording;
    auto served = operation("1002");
    EXPECT_EQ(served.value("result", 0), 1) << served;
    EXPECT_EQ(served.value("rate", 0), 16000);
    const std::string url = served.value("filePath", "");
    EXPECT_TRUE(std::regex_match(url, std::regex(R"(http://192\.168\.1\.23:10125/RoboticFile/\d+\.wav)"))) << url;
    {
        auto [ok, rate, channels, seconds] = wavOf(fetch(url, "first.wav"));
        ASSERT_TRUE(ok);
        EXPECT_EQ(rate, 16000);
        EXPECT_EQ(channels, 1);
        EXPECT_GT(seconds, 4.0) << "a station's recording does not stop on the fourth tick";
    }
    // Again while idle: 2, and the recording is served again.
    auto again = operation("1002");
    EXPECT_EQ(again.value("result", 0), 2) << again;
    ASSERT_NE(again.value("filePath", ""), "");
    EXPECT_TRUE(std::get<0>(wavOf(fetch(again.value("filePath", ""), "again.wav"))));

    for (const char* refused : {R"({"bitRate":16,"channel":1,"sampleRate":16000,"encode":"aac"})",
                                R"({"bitRate":16,"channel":9,"sampleRate":16000,"encode":"wav"})"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(operation("1001", refused).value("result", 0), 2);
    }
    // Tones, each answered once it plays after the volume ramp.
    EXPECT_EQ(operation("1003").value("result", 0), 1);
    EXPECT_EQ(operation("1005").value("result", 0), 1);
    EXPECT_EQ(operation("1004").value("result", 0), 1);
    EXPECT_EQ(operation("1010").value("result", 0), 1);

    auto verdict = station({"result", std::to_string(kRecorder), "1"});
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    const std::string log = logText();
    // The phone's own check of its file stayed on this machine and got the file.
    EXPECT_EQ(log.find("refused a connection"), std::string::npos);
    EXPECT_NE(log.find("response = <HTTPResponse 200 " + url), std::string::npos) << log.substr(0, 4000);
    // The receiver's tone, then the loudspeaker's, each after the ramp to full volume.
    const auto receiver = log.find("playback route: Receiver");
    const auto loudspeaker = log.find("playback route: Speaker", receiver == std::string::npos ? 0 : receiver);
    EXPECT_NE(receiver, std::string::npos);
    EXPECT_NE(loudspeaker, std::string::npos);
    EXPECT_NE(log.find("调节音量=1 可播放了"), std::string::npos);
}

// The home screen's menu and its pairing screen, as an operator opens them.
TEST_F(StationInspectionTest, ASerialCaptureOverACameraThatNeverFocusesIsAnsweredInTimeAndLeavesNothingToTheNext)
{
    // The phone's rear cameras: the wide-angle camera and a telephoto camera whose focus keeps searching.
    editPhone([](json& phone) {
        json tele = phone["cameras"][0];
        tele["kind"] = "telephoto";
        tele["focusCycle"] = "never";
        phone["cameras"].push_back(tele);
    });
    auto start = openTheMainCameraForTheStation();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(start.status, 0) << start.output;

    // The phone's answer to one serial capture (10005), and the wall time it took.
    auto serial = [&](const json& cameras) {
        const auto began = std::chrono::steady_clock::now();
        auto run = station({"op", "1016", json{{"cameraTypes", cameras}}.dump()}, "30");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        EXPECT_EQ(run.status, 0) << run.output;
        for (const auto& frame : run.received())
            if (frame.value("commandId", 0) == 10005 && frame["body"].value("type", 0) == 6)
                return std::make_pair(frame["body"]["data"], took.count());
        return std::make_pair(json::object(), took.count());
    };
    // A clip of the wide-angle camera (5 s), then the telephoto camera's focus time-out (7 s).
    auto [both, bothSeconds] = serial({"main_camera", "tele_camera"});
    ASSERT_EQ(both.value("results", json::array()).size(), 2u) << both;
    EXPECT_EQ(both["results"][0]["message"], "") << both;
    EXPECT_EQ(both["results"][1]["cameraType"], "tele_camera");
    EXPECT_EQ(both["results"][1]["message"], "focus timeout") << both;
    EXPECT_LT(bothSeconds, 5 + 7 + 5.0);
    // The next run asks for one clip: one clip it gets.
    auto [one, oneSeconds] = serial({"main_camera"});
    ASSERT_EQ(one.value("results", json::array()).size(), 1u) << one;
    EXPECT_EQ(one["results"][0]["cameraType"], "main_camera");
    EXPECT_EQ(one["results"][0]["message"], "") << one;
    EXPECT_NE(one["results"][0]["filePath"], "") << one;
    EXPECT_LT(oneSeconds, 5 + 5.0);
}

TEST_F(StationInspectionTest, AFocusIsNeverAnsweredEvenWhenTheCameraScreenLeavesWithoutContinuousAutofocus)
{
    // The main camera focuses on request only: leaving its screen cannot set continuous autofocus.
    editPhone([](json& phone) { phone["cameras"][0]["focusModes"] = {0, 1}; });
    auto start = openTheMainCameraForTheStation();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(start.status, 0) << start.output;
    // A focus, then the station's verdict, which closes the screen; whatever arrives meanwhile is printed.
    auto run = station({"--linger", "2", "op", "1013", "+", "result", std::to_string(kMainCamera), "1"}, "2");
    bool verdictAnswered = false;
    for (const auto& frame : run.received()) {
        const json body = frame.value("body", json::object());
        const json data = body.is_object() ? body.value("data", json::object()) : json::object();
        EXPECT_FALSE(data.is_object() && data.value("operationId", 0) == 1013) << frame.dump();
        verdictAnswered = verdictAnswered || frame.value("commandId", 0) == 10003;
    }
    EXPECT_TRUE(verdictAnswered) << run.output;
}

TEST_F(StationInspectionTest, ASerialPhotoIsAnsweredOnceWhicheverComesFirstItsCaptureOrTheVerdict)
{
    // The default phone's front camera has a fixed focus: a serial step on it takes its photo 1 s after
    // the switch. The station's verdict closes the screen at moments around that capture, on the real
    // clock; either the run's photo or the screen's leaving answers the run, and only one of them.
    firstLaunch();
    startForTheStation("real", "none");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(station({"step", "8"}).status, 0);
    ASSERT_TRUE(app->waitForOutput("screen: ZQQualityCheckController", 30s)) << app->output();
    const auto waitForScreen = [&](const std::string& screen, std::size_t shownBefore) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (count(app->output(), "screen: " + screen) <= shownBefore && std::chrono::steady_clock::now() < deadline)
            app->pump();
        return count(app->output(), "screen: " + screen) > shownBefore;
    };
    const std::string front = json{{"cameraTypes", {"front_camera"}}}.dump();
    for (const char* after : {"0.5", "0.7", "0.9", "1.0", "1.1"}) {
        SCOPED_TRACE(std::string("verdict after ") + after + " s");
        const auto cameraShown = count(app->output(), "screen: ZQCameraTestViewController");
        const auto checkShown = count(app->output(), "screen: ZQQualityCheckController");
        EXPECT_EQ(station({"start", std::to_string(kMainCamera)}).status, 0);
        ASSERT_TRUE(waitForScreen("ZQCameraTestViewController", cameraShown)) << app->output();
        // The photo's reply is waited for as long as the verdict is held back, then whatever else comes.
        auto run = station({"--linger", "2", "op", "1017", front, "+", "result", std::to_string(kMainCamera), "1"}, after);
        std::vector<json> answers;
        for (const auto& frame : run.received()) {
            const json body = frame.value("body", json::object());
            const json data = body.is_object() ? body.value("data", json::object()) : json::object();
            if (data.is_object() && data.value("operationId", 0) == 1017)
                answers.push_back(data);
        }
        ASSERT_EQ(answers.size(), 1u) << run.output;
        const json results = answers[0].value("results", json::array());
        ASSERT_EQ(results.size(), 1u) << answers[0];
        EXPECT_EQ(results[0]["cameraType"], "front_camera") << answers[0];
        const std::string file = results[0].value("filePath", "");
        EXPECT_TRUE(file.empty() ? results[0]["message"] == "not support focus"
                                 : file.find("/RoboticFile/front_camera_") != std::string::npos)
            << answers[0];
        ASSERT_TRUE(waitForScreen("ZQQualityCheckController", checkShown)) << app->output();
    }
}

class PairingFromTheMenuTest : public StationInspectionTest {
protected:
    std::filesystem::path screens;

    // The channel's switches as the version information gives them on the first launch.
    void setSwitches(bool mirror)
    {
        auto fixtures = std::filesystem::path(INSPECTION_PROFILES_DIR).parent_path() / "apps" / "server-stub" / "fixtures";
        std::ifstream in(fixtures / "gateway" / "version_info.json");
        json info = json::parse(in);
        info["data"]["channelParameters"]["hasTarvoEntry"] = {"1"};
        info["data"]["channelParameters"]["hasMirrorEntry"] = {mirror ? "1" : "0"};
        ASSERT_EQ(stub->control("PUT", "/__stub/fixtures/gateway/version_info", info.dump()), 200);
    }

    // The application with an operator who opens the menu and picks one entry, then leaves the phone
    // to the station.
    void openFromMenu(const std::string& entry)
    {
        json script = {{"screens", {{"ZQHomeController", json::array({{{"more", true}}, {{"tap", entry}}})}}},
                       {"otherScreens", "none"}};
        auto scriptFile = dir.path() / "menu.json";
        std::ofstream(scriptFile) << script.dump();
        screens = dir.path() / "screens";
        auto args = appArgs("forever", "fast", scriptFile.string());
        args.insert(args.end(), {"--screens", screens.string()});
        app = std::make_unique<e2e::Process>(e2e::program("inspection-app"), args);
        ASSERT_TRUE(app->waitForOutput("screen: DeviceIpQrViewController", 120s)) << app->output();
        std::smatch match;
        const std::string started = app->output();
        ASSERT_TRUE(std::regex_search(started, match, std::regex("station socket server: port (\\d+)"))) << started;
        port = match[1].str();
    }

    // The picture of the pairing screen, once the application has taken it.
    std::optional<std::filesystem::path> pairingPicture()
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(screens))
                for (const auto& entry : std::filesystem::directory_iterator(screens)) {
                    // A picture still being written is a hidden temporary file: wait for the real one.
                    const std::string name = entry.path().filename().string();
                    if (!name.starts_with(".") && name.find("DeviceIpQrViewController") != std::string::npos)
                        return entry.path();
                }
            app->pump();
        }
        return std::nullopt;
    }
};

TEST_F(PairingFromTheMenuTest, TheTarvoEntryShowsTheCodeAStationReadsAndDrivesThePhoneBy)
{
    setSwitches(false);
    firstLaunch();
    openFromMenu("Tarvo");
    EXPECT_EQ(app->output().find("DeviceIpQrViewController is not available in this build"), std::string::npos);
    auto picture = pairingPicture();
    ASSERT_TRUE(picture) << app->output();

    // The station reads the code and connects to the port it names (not told the port otherwise).
    e2e::Process sim(e2e::program("station-sim"), {"--timeout", "10", "pair", picture->string(), "+", "heartbeat", "+",
                                                    "status", "+", "items", "+", "start", "8192"});
    int status = sim.wait(120s);
    const std::string out = sim.output();
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("pair ip: 192.168.1.23"), std::string::npos) << out;
    EXPECT_NE(out.find("pair port: " + port), std::string::npos) << out;
    EXPECT_NE(out.find("connected to 127.0.0.1:" + port), std::string::npos) << out;
    for (const char* reply : {"<< 10000 sn=1 result=1", "<< 10001 sn=2 result=1", "<< 10002 sn=3 result=1"})
        EXPECT_NE(out.find(reply), std::string::npos) << reply << "\n" << out;
    // The pairing screen is in front, not the quality check: the item cannot start.
    EXPECT_NE(out.find("<< 10004 sn=4 result=102"), std::string::npos) << out;
}

TEST_F(PairingFromTheMenuTest, TheMirrorEntryOpensTheMirrorPairingWhereTheStationShowsItsDisplayPage)
{
    setSwitches(true);
    firstLaunch();
    openFromMenu("Lumara（旧)");
    ASSERT_TRUE(pairingPicture()) << app->output();
    const auto shownBefore = count(app->output(), "screen: CheckDisplayViewController");
    auto opened = station({"display", "open"});
    EXPECT_EQ(opened.status, 0) << opened.output;
    ASSERT_TRUE(app->waitForOutput("screen: CheckDisplayViewController", 60s)) << app->output();
    EXPECT_GT(count(app->output(), "screen: CheckDisplayViewController"), shownBefore);
    const auto pairingBefore = count(app->output(), "screen: DeviceIpQrViewController");
    auto closed = station({"display", "close"});
    EXPECT_EQ(closed.status, 0) << closed.output;
    for (const auto& frame : closed.received())
        if (frame.value("commandId", 0) == 10102) {
            EXPECT_EQ(frame.value("result", 0), 1) << frame.dump();
        }
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (count(app->output(), "screen: DeviceIpQrViewController") <= pairingBefore && std::chrono::steady_clock::now() < deadline)
        app->pump();
    EXPECT_GT(count(app->output(), "screen: DeviceIpQrViewController"), pairingBefore) << app->output();
}

} // namespace

TEST_F(StationInspectionTest, StationSimPlaysAWholeInspectionAndReadsTheReportNumberOffTheScreen)
{
    firstLaunch();
    startInTheStationFlow();
    ASSERT_TRUE(app->waitForOutput("screen: ZQQualityCheckController", 60s)) << app->output();

    const auto script = dir.path() / "run.json";
    std::ofstream(script) << json{{"imei", "356789104512345"}, {"verdicts", {{"0x20000000", 2}}}, {"itemTimeout", 20}}.dump();
    // The file server starts with the check (its port is on the terminal).
    ASSERT_TRUE(app->waitForOutput("station file server: port ", 30s)) << app->output();
    std::smatch filePort;
    const std::string started = app->output();
    ASSERT_TRUE(std::regex_search(started, filePort, std::regex("station file server: port (\\d+)"))) << started;
    e2e::Process sim(e2e::program("station-sim"), {"--port", port, "--file-port", filePort[1].str(), "--timeout", "10", "--screen",
                                                   (home / "report.png").string(), "run", script.string()});
    const int status = sim.wait(600s);
    const std::string output = sim.output();
    ASSERT_EQ(status, 0) << output << app->output();

    // One line per listed item, each decided by the phone's own test or by the station.
    const auto items = count(output, "\n[");
    EXPECT_GE(items, 10u) << output;
    std::smatch listed;
    ASSERT_TRUE(std::regex_search(output, listed, std::regex("items: (\\d+)\n"))) << output;
    EXPECT_EQ(items, std::stoul(listed[1])) << output;
    EXPECT_NE(output.find("] WIFI: the phone's test: 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("] Compass: the phone's test: 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("not in the phone's run"), std::string::npos) << output;
    // Every item answered the start (its test decided, or its screen said it waits for the station,
    // the charging screen with its own announcement) but those that stay silent for a station: the side
    // keys, the key feel and the coverage lookup's items, which get the station's verdict all the same.
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\] USBCharge: station's verdict 1\n)"))) << output;
    const std::set<std::string> silent = {"AutoSidekeys", "PressFeeling", "WarrantyStatus", "isiCloudLogOut"};
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch item;
        if (line.find("no answer from the phone") != std::string::npos && std::regex_search(line, item, std::regex(R"(\] (\S+): )"))) {
            EXPECT_TRUE(silent.contains(item[1].str())) << line;
        }
    }
    // The recorder's screen waited for the station: it recorded, the file came over the file server,
    // and the station's verdict from the script failed the item.
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\] Recorder: 6 operations, 6 answered, 1 file: WAV \(\d+ bytes\); station's verdict 2\n)")))
        << output;
    // The cameras' photos and videos came over the file server as what they claim to be (the focus
    // operation answers nothing by design).
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\] FrontCamera: 3 operations, 3 answered, 2 files: JPEG MP4 \(\d+ bytes\); station's verdict 1\n)")))
        << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(\] MainCamera: 6 operations, 5 answered, 4 files: JPEG MP4 JPEG MP4 \(\d+ bytes\); station's verdict 1\n)")))
        << output;
    EXPECT_NE(output.find("display check: 5 of 5 colours shown\n"), std::string::npos) << output;

    // The number the station read is the phone's.
    ASSERT_TRUE(app->waitForOutput("\nrun: ", 30s)) << app->output();
    const std::string phone = app->output();
    std::smatch read, shown;
    ASSERT_TRUE(std::regex_search(output, read, std::regex("\nreport: (\\S+) \\("))) << output;
    ASSERT_TRUE(std::regex_search(phone, shown, std::regex("\nreport: (\\S+)\n"))) << phone;
    EXPECT_EQ(read[1].str(), shown[1].str());
    EXPECT_NE(phone.find("\n  Recorder           station   异常 (2)"), std::string::npos) << phone;
}
