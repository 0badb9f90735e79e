// station-sim: an inspection station on the command line. It connects to a phone's station socket,
// sends commands, prints the replies and the phone's own events, and fetches files from the phone's
// file server.
//
//   station-sim [options] <command> [args] [+ <command> [args] ...]
//
// Options:
//   --host ADDRESS      the phone (default 127.0.0.1)
//   --port N            the station socket port (default 10123)
//   --file-port N       the file server's port (default 10125)
//   --timeout SECONDS   how long to wait for each reply (default 5)
//   --linger SECONDS    after the last command, print what else arrives for that long (default 0)
//   --json              one JSON object per printed frame instead of text
//
// Commands (the reply to each is awaited and printed; other frames that arrive meanwhile too):
//   heartbeat                       10000
//   status                          10001, the prepare status
//   ip | device | items | imei | damage | backshell
//                                   10002 with type 1, 3, 4, 10, 15, 16
//   get TYPE                        10002 with any type
//   result ITEM CODE                10003 type 5: the station's verdict for an item
//   order NUMBER | imei-set IMEI | activation on|off
//                                   10003 type 8 (itemId 6, 4, 5)
//   start ITEM [CAMERA_TYPE]        10004; the test announces itself (type 5) under this command
//   op OPERATION [JSON]             10005 with {"data": {..JSON, "operationId": OPERATION}}
//   step ITEM [TYPE]                10006 with {"type": TYPE (default 4), "data": {"itemId": ITEM}}
//   clear ITEM...                   10007
//   finish [JSON]                   10008 with {"type": 11, "data": JSON}
//   display open | close [SERIAL] | color HEX [BRIGHTNESS]
//                                   10100, 10102, 10101
//   restart-files                   10103
//   send COMMAND [JSON]             any command with any body
//   listen                          print frames until --linger runs out
//   pair PNG                        read the pairing code off a picture of the phone's pairing screen
//                                   (its first QR code), print its members and connect to --host on
//                                   the port it names (first command only)
//   fetch URL|PATH [OUT]            GET a station file from the file server (the URL's host is the
//                                   phone's simulated address; the request goes to --host)
//   run [SCRIPT]                    a whole station inspection (below)
//
// run: the prepare status, the IMEI when the script gives one, the item list, then each item in turn:
// started (10004); an automatic test decides and says so; a test screen that waits for the station gets
// the station's operations for its item (photos, videos, recordings, the touch grid's blocks and
// screenshot, the pressure, the torch, vibration), each file it returns fetched, then the station's
// verdict (10003); an item nobody answers gets the station's verdict too. Then the display check (the
// page opened, five colours, closed), the finish (10008), and the report number read off the phone's
// screen: the picture the station's camera sees (--screen FILE, a PNG the phone's screen is saved to).
// One line per item; exit status 0 only when the report number was read.
// Script (JSON, every member optional): {"imei": "...", "verdicts": {"<item id>": code},
//   "finish": {..10008 data..}, "itemTimeout": seconds, "itemTimeouts": {"<item id or key>": seconds},
//   "reportTimeout": seconds}
//
// Exit status: 0 when every command was answered, 1 when one was not, 2 for a usage error.
#include "ScreenReader.h"
#include "StationRun.h"
#include "StationSim.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace stationsim {


struct Command {
    std::int16_t id = 0;
    std::string body;
    // A command the phone does not answer by design (none of ours), or a local action.
    std::string local;
    std::vector<std::string> args;
};

int usage(const std::string& message)
{
    std::cerr << "station-sim: " << message << "\n"
              << "usage: station-sim [--host A] [--port N] [--file-port N] [--timeout S] [--linger S] [--json]\n"
              << "                   <command> [args] [+ <command> [args] ...]\n"
              << "commands: heartbeat status ip device items imei damage backshell get result order imei-set\n"
              << "          activation start op step clear finish display restart-files send listen fetch run pair\n"
              << "       (run takes --screen FILE: the picture of the phone's screen the station's camera sees)\n";
    return 2;
}

std::optional<long long> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0')
        return std::nullopt;
    return value;
}

std::optional<nlohmann::json> jsonArg(const std::vector<std::string>& args, std::size_t index)
{
    if (index >= args.size())
        return nlohmann::json::object();
    auto value = nlohmann::json::parse(args[index], nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::string dump(const nlohmann::json& value) { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// Builds one command from its words; the error text when the words do not make one.
std::optional<std::string> build(const std::vector<std::string>& words, Command& out)
{
    const std::string& name = words[0];
    std::vector<std::string> args(words.begin() + 1, words.end());
    out.args = args;
    auto need = [&](std::size_t n) { return args.size() >= n; };
    auto getData = [&](int type) {
        out.id = 10002;
        out.body = dump({{"type", type}});
    };
    if (name == "heartbeat") {
        out.id = 10000;
    } else if (name == "status") {
        out.id = 10001;
    } else if (name == "ip") {
        getData(1);
    } else if (name == "device") {
        getData(3);
    } else if (name == "items") {
        getData(4);
    } else if (name == "imei") {
        getData(10);
    } else if (name == "damage") {
        getData(15);
    } else if (name == "backshell") {
        getData(16);
    } else if (name == "get") {
        auto type = need(1) ? number(args[0]) : std::nullopt;
        if (!type)
            return "get needs a type";
        getData(static_cast<int>(*type));
    } else if (name == "result") {
        auto item = need(2) ? number(args[0]) : std::nullopt;
        auto code = need(2) ? number(args[1]) : std::nullopt;
        if (!item || !code)
            return "result needs an item id and a code";
        out.id = 10003;
        out.body = dump({{"type", 5}, {"data", {{"itemId", *item}, {"result", *code}}}});
    } else if (name == "order" || name == "imei-set") {
        if (!need(1))
            return name + " needs a value";
        out.id = 10003;
        if (name == "order")
            out.body = dump({{"type", 8}, {"data", {{"itemId", 6}, {"orderNo", args[0]}}}});
        else
            out.body = dump({{"type", 8}, {"data", {{"itemId", 4}, {"imei", args[0]}}}});
    } else if (name == "activation") {
        if (!need(1) || (args[0] != "on" && args[0] != "off"))
            return "activation needs on or off";
        out.id = 10003;
        out.body = dump({{"type", 8}, {"data", {{"itemId", 5}, {"accountStatus", args[0] == "off"}}}});
    } else if (name == "start") {
        auto item = need(1) ? number(args[0]) : std::nullopt;
        if (!item)
            return "start needs an item id";
        nlohmann::json data = {{"itemId", *item}};
        if (need(2)) {
            auto camera = number(args[1]);
            if (!camera)
                return "the camera type is a number";
            data["cameraType"] = *camera;
        }
        out.id = 10004;
        out.body = dump({{"data", data}});
    } else if (name == "op") {
        auto operation = need(1) ? number(args[0]) : std::nullopt;
        auto data = jsonArg(args, 1);
        if (!operation || !data || !data->is_object())
            return "op needs an operation id and optionally a JSON object";
        (*data)["operationId"] = *operation;
        out.id = 10005;
        out.body = dump({{"data", *data}});
    } else if (name == "step") {
        auto item = need(1) ? number(args[0]) : std::nullopt;
        auto type = need(2) ? number(args[1]) : std::optional<long long>(4);
        if (!item || !type)
            return "step needs an item id and optionally a type";
        out.id = 10006;
        out.body = dump({{"type", *type}, {"data", {{"itemId", *item}}}});
    } else if (name == "clear") {
        nlohmann::json ids = nlohmann::json::array();
        for (const auto& a : args) {
            auto id = number(a);
            if (!id)
                return "clear takes item ids";
            ids.push_back(*id);
        }
        out.id = 10007;
        out.body = dump({{"data", {{"itemIds", ids}}}});
    } else if (name == "finish") {
        auto data = jsonArg(args, 0);
        if (!data)
            return "finish takes a JSON object";
        out.id = 10008;
        out.body = dump({{"type", 11}, {"data", *data}});
    } else if (name == "display") {
        if (!need(1))
            return "display needs open, close or color";
        if (args[0] == "open") {
            out.id = 10100;
            out.body = dump({{"type", 12}});
        } else if (args[0] == "close") {
            out.id = 10102;
            nlohmann::json data = nlohmann::json::object();
            if (need(2))
                data["serialNo"] = args[1];
            out.body = dump({{"type", 12}, {"data", data}});
        } else if (args[0] == "color") {
            if (!need(2))
                return "display color needs a colour text";
            nlohmann::json data = {{"color", args[1]}};
            if (need(3)) {
                char* end = nullptr;
                double level = std::strtod(args[2].c_str(), &end);
                if (*end != '\0')
                    return "the brightness is a number from 0 to 1";
                data["screenLight"] = level;
            }
            out.id = 10101;
            out.body = dump({{"type", 12}, {"data", data}});
        } else {
            return "display needs open, close or color";
        }
    } else if (name == "restart-files") {
        out.id = 10103;
    } else if (name == "send") {
        auto id = need(1) ? number(args[0]) : std::nullopt;
        if (!id || *id < -32768 || *id > 65535)
            return "send needs a command id";
        out.id = static_cast<std::int16_t>(*id);
        if (need(2))
            out.body = args[1];
    } else if (name == "pair") {
        if (!need(1))
            return "pair needs the picture of the pairing screen";
        out.local = "pair";
    } else if (name == "listen" || name == "fetch" || name == "run") {
        out.local = name;
        if (name == "fetch" && !need(1))
            return "fetch needs a URL or a path";
    } else {
        return "unknown command " + name;
    }
    return std::nullopt;
}

void print(const Options& options, const char* direction, const TestHeader& header, const std::optional<std::string>& body)
{
    if (options.json) {
        nlohmann::json line = {{"direction", direction},
                               {"commandId", header.mCommandId},
                               {"serialNo", header.serialNumber()},
                               {"result", header.mResult}};
        if (body) {
            auto parsed = nlohmann::json::parse(*body, nullptr, false);
            line["body"] = parsed.is_discarded() ? nlohmann::json(*body) : parsed;
        }
        std::cout << dump(line) << std::endl;
        return;
    }
    std::cout << direction << " " << header.mCommandId << " sn=" << header.serialNumber();
    if (std::string(direction) != ">>")
        std::cout << " result=" << header.mResult;
    if (body)
        std::cout << " " << *body;
    std::cout << std::endl;
}

void printPending(const Options& options, StationClient& client)
{
    while (!client.pending().empty()) {
        auto frame = std::move(client.pending().front());
        client.pending().pop_front();
        print(options, frame.header.mCommandId == 10009 ? "event" : "<<", frame.header, frame.body);
    }
}

void listen(const Options& options, StationClient& client, double seconds)
{
    printPending(options, client);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        auto left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return;
        auto frame = client.readFrame(host::Seconds(left));
        if (!frame)
            return;
        print(options, frame->header.mCommandId == 10009 ? "event" : "<<", frame->header, frame->body);
    }
}

Download download(const Options& options, const std::string& urlOrPath)
{
    // Keep the path of a URL: the phone's address in it is the simulated one.
    Download out;
    out.path = urlOrPath;
    if (auto scheme = out.path.find("://"); scheme != std::string::npos) {
        auto slash = out.path.find('/', scheme + 3);
        out.path = slash == std::string::npos ? "/" : out.path.substr(slash);
    }
    if (out.path.empty() || out.path[0] != '/')
        out.path = "/" + out.path;
    httplib::Client http(options.host, options.filePort);
    http.set_connection_timeout(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(options.timeout)));
    http.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(options.timeout)));
    auto reply = http.Get(out.path);
    if (!reply) {
        out.error = httplib::to_string(reply.error());
        return out;
    }
    out.status = reply->status;
    out.body = std::move(reply->body);
    return out;
}

bool fetch(const Options& options, const std::vector<std::string>& args)
{
    const auto file = download(options, args[0]);
    if (!file.error.empty()) {
        std::cerr << "station-sim: fetch " << file.path << " failed: " << file.error << "\n";
        return false;
    }
    if (options.json) {
        std::cout << dump({{"direction", "file"}, {"path", file.path}, {"status", file.status}, {"size", file.body.size()}}) << std::endl;
    } else {
        std::cout << "file " << file.path << " status=" << file.status << " size=" << file.body.size() << std::endl;
    }
    if (args.size() > 1 && file.status == 200) {
        std::ofstream out(args[1], std::ios::binary);
        out << file.body;
        if (!out) {
            std::cerr << "station-sim: cannot write " << args[1] << "\n";
            return false;
        }
    }
    return file.status == 200;
}

} // namespace stationsim

using namespace stationsim;

int main(int argc, char** argv)
{
    Options options;
    std::vector<std::vector<std::string>> commands(1);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (commands.size() == 1 && commands[0].empty() && arg.rfind("--", 0) == 0) {
            if (arg == "--json") {
                options.json = true;
                continue;
            }
            if (arg == "--help") {
                usage("an inspection station on the command line");
                return 0;
            }
            auto text = value();
            if (!text)
                return usage(arg + " needs a value");
            if (arg == "--host") {
                options.host = *text;
            } else if (arg == "--screen") {
                options.screen = *text;
            } else if (arg == "--port" || arg == "--file-port") {
                auto n = number(*text);
                if (!n || *n <= 0 || *n > 65535)
                    return usage(arg + " needs a port");
                (arg == "--port" ? options.port : options.filePort) = static_cast<std::uint16_t>(*n);
            } else if (arg == "--timeout" || arg == "--linger") {
                char* end = nullptr;
                double seconds = std::strtod(text->c_str(), &end);
                if (*end != '\0' || seconds < 0)
                    return usage(arg + " needs seconds");
                (arg == "--timeout" ? options.timeout : options.linger) = seconds;
            } else {
                return usage("unknown option " + arg);
            }
            continue;
        }
        if (arg == "+") {
            commands.emplace_back();
            continue;
        }
        commands.back().push_back(arg);
    }
    std::vector<Command> built;
    for (const auto& words : commands) {
        if (words.empty())
            return usage("a command is missing");
        Command command;
        if (auto error = build(words, command))
            return usage(*error);
        built.push_back(std::move(command));
    }

    for (std::size_t i = 0; i < built.size(); ++i) {
        if (built[i].local != "pair")
            continue;
        if (i != 0)
            return usage("pair comes first: it chooses the port");
        auto codes = stationsim::codesOnScreen(built[i].args[0]);
        nlohmann::json code;
        for (const auto& text : codes) {
            code = nlohmann::json::parse(text, nullptr, false);
            if (code.is_object())
                break;
        }
        if (!code.is_object() || !code.contains("port") || !code["port"].is_number_integer() ||
            code["port"].get<long long>() <= 0 || code["port"].get<long long>() > 65535) {
            std::cerr << "station-sim: no pairing code with a port in " << built[i].args[0] << "\n";
            return 1;
        }
        // The code's address is the simulated phone's; the connection goes to --host.
        for (auto it = code.begin(); it != code.end(); ++it)
            std::cout << "pair " << it.key() << ": " << (it->is_string() ? it->get<std::string>() : it->dump()) << "\n";
        options.port = static_cast<std::uint16_t>(code["port"].get<long long>());
    }
    const bool paired = !built.empty() && built.front().local == "pair";
    if (paired)
        built.erase(built.begin());

    bool needsSocket = paired;
    for (const auto& c : built)
        needsSocket = needsSocket || c.local != "fetch";
    StationClient client;
    if (needsSocket) {
        auto connected = client.connect(options.host, options.port, host::Seconds(options.timeout));
        if (!connected) {
            std::cerr << "station-sim: cannot connect to " << options.host << ":" << options.port << ": "
                      << connected.error().reason << "\n";
            return 1;
        }
        if (paired)
            std::cout << "connected to " << options.host << ":" << options.port << std::endl;
    }

    bool allAnswered = true;
    for (const auto& command : built) {
        if (command.local == "fetch") {
            allAnswered = fetch(options, command.args) && allAnswered;
            continue;
        }
        if (command.local == "listen") {
            listen(options, client, options.linger);
            continue;
        }
        if (command.local == "run") {
            StationRun run(options, client);
            const int status = run.play(command.args.empty() ? std::string() : command.args[0]);
            if (status != 0)
                return status;
            continue;
        }
        auto serial = client.send(command.id, command.body);
        if (!serial) {
            std::cerr << "station-sim: cannot send: " << serial.error().reason << "\n";
            return 1;
        }
        TestHeader sent;
        sent.mCommandId = command.id;
        sent.mSerialNo = static_cast<std::int16_t>(*serial);
        print(options, ">>", sent, command.body.empty() ? std::nullopt : std::optional<std::string>(command.body));
        auto reply = client.readReply(command.id, *serial, host::Seconds(options.timeout));
        printPending(options, client);
        if (!reply) {
            allAnswered = false;
            if (options.json)
                std::cout << dump({{"direction", "timeout"}, {"commandId", command.id}, {"serialNo", *serial}}) << std::endl;
            else
                std::cout << "no reply to " << command.id << " sn=" << *serial << std::endl;
            if (!client.isConnected())
                return 1;
            continue;
        }
        print(options, "<<", reply->header, reply->body);
    }
    if (options.linger > 0 && needsSocket && (built.empty() || built.back().local != "listen"))
        listen(options, client, options.linger);
    return allAnswered ? 0 : 1;
}
