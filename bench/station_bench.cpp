// The station link over loopback, each against a bare baseline measured in the same run:
//  - round trips of the heartbeat (10000, answered on the socket queue) and of an item query (10002
//    type 4, answered by the command handler on the main loop), one station and 8 concurrent ones,
//    against an Asio server that echoes each frame to its sender (and, since the protocol sends
//    every reply to every station, one that sends each frame to every connection). The address
//    query (type 1) shows the hop through the main loop without the settings reads of the items. Counters p50_us and p99_us give
//    the latency percentiles; the target is a p50 within 1.5x of the echo server's.
//  - a 20 MB station file fetched by 4 parallel clients from the file server, against a server that
//    answers with sendfile(2); bytes_per_second is the throughput, the target at least 80% of it.
#include "app/core/BaseTestItem.h"
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/StationClient.h"
#include "app/station/ZQFileManager.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/station/ZQRoboticServer.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <asio.hpp>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The phone: an application environment whose main loop runs on a thread of its own, with the
// station server, the command handler and the file server started. Made once, never torn down.
struct Phone {
    std::uint16_t stationPort = 0;
    std::uint16_t filePort = 0;
    std::string filePath;
    std::filesystem::path fileOnDisk;

    static Phone& instance()
    {
        static Phone* phone = new Phone();
        return *phone;
    }

private:
    Phone()
    {
        std::promise<void> ready;
        auto started = ready.get_future();
        std::thread([this, &ready] {
            host::ScopedAppEnvironment::Options options;
            options.manualClock = false;
            auto* env = new host::ScopedAppEnvironment(options);
            host::Logger::current().setConsoleLevel(host::LogLevel::Error);
            Util::createSettingsStoreIfAbsent();
            std::vector<BaseTestItemPtr> items;
            for (std::int64_t id : {0x1, 0x20, 0x40, 0x80, 0x400, 0x2000, 0x4000, 0x8000}) {
                auto item = std::make_shared<BaseTestItem>();
                item->setAppTestId(id);
                item->setJsonKey("Item" + std::to_string(id));
                items.push_back(item);
            }
            DataManager::sharedInstance().setNeedTestItems(items);

            auto& server = ServerSocketManager::sharedInstance();
            server.setUsesEphemeralPort(true);
            server.startServer();
            stationPort = server.port();
            static auto handler = ZQQCRobotViewModel::initWith(nullptr);
            handler->bind();

            auto& files = ZQRoboticServer::sharedServer();
            files.setUsesEphemeralPort(true);
            files.setup();
            filePort = files.httpServer()->port();
            std::string data(20 * 1024 * 1024, '\0');
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<char>(i * 131 % 251);
            filePath = "/" + ZQFileManager::saveFile(data, "mp4").value_or("");
            fileOnDisk = env->container().documents() / filePath.substr(1);
            ready.set_value();
            env->loop().run();
        }).detach();
        started.wait();
    }
};

// A bare Asio server that sends every frame back to the connection it came from, or (broadcast) to
// every connection, as the station protocol does with its replies.
class EchoServer {
public:
    static EchoServer& instance()
    {
        static EchoServer* server = new EchoServer(false);
        return *server;
    }
    static EchoServer& broadcasting()
    {
        static EchoServer* server = new EchoServer(true);
        return *server;
    }
    std::uint16_t port() const { return m_port; }

private:
    struct Session : std::enable_shared_from_this<Session> {
        Session(EchoServer& owner, asio::ip::tcp::socket s) : server(owner), socket(std::move(s)) {}
        EchoServer& server;
        asio::ip::tcp::socket socket;
        std::array<std::uint8_t, 16> header{};
        std::string frame;
        std::deque<std::string> outgoing;

        void readHeader()
        {
            auto self = shared_from_this();
            asio::async_read(socket, asio::buffer(header), [self](const asio::error_code& ec, std::size_t) {
                if (ec)
                    return;
                TestHeader h = TestHeader::decode(self->header.data());
                self->frame.assign(reinterpret_cast<const char*>(self->header.data()), 16);
                if (h.mLength <= 0) {
                    self->write();
                    return;
                }
                self->frame.resize(16 + static_cast<std::size_t>(h.mLength));
                asio::async_read(self->socket, asio::buffer(self->frame.data() + 16, static_cast<std::size_t>(h.mLength)),
                                 [self](const asio::error_code& bodyError, std::size_t) {
                                     if (!bodyError)
                                         self->write();
                                 });
            });
        }
        void write()
        {
            if (server.m_broadcast) {
                for (auto& weak : server.m_sessions)
                    if (auto session = weak.lock())
                        session->send(frame);
                readHeader();
                return;
            }
            auto self = shared_from_this();
            asio::async_write(socket, asio::buffer(frame), [self](const asio::error_code& ec, std::size_t) {
                if (!ec)
                    self->readHeader();
            });
        }
        void send(const std::string& bytes)
        {
            outgoing.push_back(bytes);
            if (outgoing.size() == 1)
                sendNext();
        }
        void sendNext()
        {
            auto self = shared_from_this();
            asio::async_write(socket, asio::buffer(outgoing.front()), [self](const asio::error_code& ec, std::size_t) {
                if (ec)
                    return;
                self->outgoing.pop_front();
                if (!self->outgoing.empty())
                    self->sendNext();
            });
        }
    };

    explicit EchoServer(bool broadcast) : m_broadcast(broadcast), m_acceptor(m_context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        m_port = m_acceptor.local_endpoint().port();
        accept();
        std::thread([this] { m_context.run(); }).detach();
    }
    void accept()
    {
        m_acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            if (!ec) {
                socket.set_option(asio::ip::tcp::no_delay(true));
                auto session = std::make_shared<Session>(*this, std::move(socket));
                m_sessions.push_back(session);
                session->readHeader();
            }
            accept();
        });
    }

    bool m_broadcast;
    std::vector<std::weak_ptr<Session>> m_sessions;
    asio::io_context m_context;
    asio::ip::tcp::acceptor m_acceptor;
    std::uint16_t m_port = 0;
};

// A plain HTTP server that answers every request with the file through sendfile(2).
class SendfileServer {
public:
    static SendfileServer& instance(const std::filesystem::path& file)
    {
        static SendfileServer* server = new SendfileServer(file);
        return *server;
    }
    std::uint16_t port() const { return m_port; }

private:
    explicit SendfileServer(std::filesystem::path file) : m_file(std::move(file))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] {
            for (;;) {
                int client = ::accept(m_listen, nullptr, nullptr);
                if (client >= 0)
                    std::thread([this, client] { serve(client); }).detach();
            }
        }).detach();
    }

    void serve(int client)
    {
        std::string request;
        char buffer[4096];
        for (;;) {
            // One request per connection is enough here; keep-alive requests are served in turn.
            auto end = request.find("\r\n\r\n");
            if (end == std::string::npos) {
                ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            request.erase(0, end + 4);
            int fd = ::open(m_file.c_str(), O_RDONLY);
            struct stat info {};
            ::fstat(fd, &info);
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(info.st_size) + "\r\n\r\n";
            if (::write(client, head.data(), head.size()) < 0) {
                ::close(fd);
                break;
            }
            off_t offset = 0;
            while (offset < info.st_size)
                if (::sendfile(client, fd, &offset, static_cast<std::size_t>(info.st_size - offset)) <= 0)
                    break;
            ::close(fd);
        }
        ::close(client);
    }

    std::filesystem::path m_file;
    int m_listen = -1;
    std::uint16_t m_port = 0;
};

struct Percentiles {
    double p50 = 0;
    double p99 = 0;
};

Percentiles percentiles(std::vector<double>& samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * static_cast<double>(samples.size())))]; };
    return {at(0.5), at(0.99)};
}

void roundTrips(benchmark::State& state, std::uint16_t port, std::int16_t command, const std::string& body)
{
    StationClient station;
    if (!station.connect("127.0.0.1", port).ok()) {
        state.SkipWithError("cannot connect");
        return;
    }
    std::vector<double> samples;
    samples.reserve(100000);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto serial = station.send(command, body);
        if (!serial) {
            state.SkipWithError("send failed");
            break;
        }
        auto reply = station.readReply(command, *serial);
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!reply) {
            state.SkipWithError("no reply");
            break;
        }
        // Replies go to every station: drop the others' so the pending list stays short.
        station.pending().clear();
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed * 1e6);
    }
    auto p = percentiles(samples);
    state.counters["p50_us"] = benchmark::Counter(p.p50, benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(p.p99, benchmark::Counter::kAvgThreads);
}

void BM_EchoServerRoundTrip(benchmark::State& state) { roundTrips(state, EchoServer::instance().port(), 10000, ""); }
void BM_StationHeartbeat(benchmark::State& state) { roundTrips(state, Phone::instance().stationPort, 10000, ""); }
void BM_StationItemsQuery(benchmark::State& state) { roundTrips(state, Phone::instance().stationPort, 10002, R"({"type":4})"); }
void BM_BroadcastServerRoundTrip(benchmark::State& state) { roundTrips(state, EchoServer::broadcasting().port(), 10000, ""); }
void BM_StationAddressQuery(benchmark::State& state) { roundTrips(state, Phone::instance().stationPort, 10002, R"({"type":1})"); }
void BM_EchoServerRoundTripWithBody(benchmark::State& state)
{
    roundTrips(state, EchoServer::instance().port(), 10002, R"({"type":4})");
}

void download(benchmark::State& state, std::uint16_t port, const std::string& path)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(30));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::size_t received = 0;
        auto reply = client.Get(path, [&](const char*, std::size_t length) {
            received += length;
            return true;
        });
        if (!reply || reply->status != 200) {
            state.SkipWithError("download failed");
            break;
        }
        bytes += static_cast<std::int64_t>(received);
    }
    state.SetBytesProcessed(bytes);
}

void BM_SendfileServerDownload(benchmark::State& state)
{
    auto& phone = Phone::instance();
    download(state, SendfileServer::instance(phone.fileOnDisk).port(), phone.filePath);
}
void BM_FileServerDownload(benchmark::State& state)
{
    auto& phone = Phone::instance();
    download(state, phone.filePort, phone.filePath);
}

} // namespace

BENCHMARK(BM_EchoServerRoundTrip)->UseManualTime()->Threads(1)->Threads(8);
BENCHMARK(BM_BroadcastServerRoundTrip)->UseManualTime()->Threads(1)->Threads(8);
BENCHMARK(BM_StationHeartbeat)->UseManualTime()->Threads(1)->Threads(8);
BENCHMARK(BM_EchoServerRoundTripWithBody)->UseManualTime()->Threads(1)->Threads(8);
BENCHMARK(BM_StationAddressQuery)->UseManualTime()->Threads(1)->Threads(8);
BENCHMARK(BM_StationItemsQuery)->UseManualTime()->Threads(1)->Threads(8);
BENCHMARK(BM_SendfileServerDownload)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileServerDownload)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);
