// The station link over loopback, each measurement beside a bare baseline in the same run; the
// counters named x_* are the ratios to it.
//
//  - Round trips of the heartbeat (10000, answered on the socket queue), the address query (10002
//    type 1, answered by the command handler on the main loop) and the items query (10002 type 4,
//    the main loop and the settings store) with 1, 8, 32 and 64 stations at once. Every station is a
//    connection and a thread of its own with serial numbers of its own (no station can take another's
//    reply), reading with large reads and skipping the other stations' replies without parsing
//    them. Baselines: a bare Asio server that echoes each frame to its sender (1 station) and one
//    that, like the protocol, writes each frame to every connection (N stations). Counters p50_us and
//    p99_us; targets: p50 at most 1.5x and p99 at most 3x the baseline's.
//  - Downloads of a 1, 20 and 200 MB station file by 1, 4 and 16 clients at once, each client a
//    thread with a keep-alive connection and 1 MiB reads, for a fixed time: from a server that
//    answers with sendfile(2) (a thread per connection), from nginx serving the same folder with
//    sendfile on (started on a free loopback port with a configuration of its own; skipped, saying
//    so, when it is not installed), and from the file server. Counters MBps, x_sendfile, x_nginx,
//    and dip: the slowest 250 ms window's throughput over the median window's, the first window left
//    out (a run with 16 clients should never fall below half); dip_start is that first window's
//    over the median: the connections are new, and their receive windows still grow over the first
//    second or so, for every server alike (200 MB to 16 clients starts at about half). Targets: at
//    least 0.8x sendfile and 1x nginx. A third baseline is libmicrohttpd itself, bare (a thread per
//    connection, each file answered from its descriptor, nothing else): x_libmicrohttpd is what the
//    file server's own work costs on top of the library it is built on. The file server runs Reno
//    on a loopback connection, where a pacing congestion control (BBR) holds a download to its
//    early estimate of the peer's reading speed; the sendfile server and bare libmicrohttpd do the
//    same, so that they stay the best their own work allows. nginx has no such setting and keeps
//    the system's.
//
// The clients share no thread with the servers; the phone (socket server, command handler, file
// server) runs in this process on its own threads, as in the application.
#include "app/core/BaseTestItem.h"
#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/station/ServerSocketManager.h"
#include "app/station/TestHeader.h"
#include "app/station/ZQFileManager.h"
#include "app/station/ZQQCRobotViewModel.h"
#include "app/station/ZQRoboticServer.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"
#include "host/net/SocketSupport.h"

#include <asio.hpp>
#include <benchmark/benchmark.h>
#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

const std::vector<std::int64_t> kFileSizesMB = {1, 20, 200};

// The phone: an application environment whose main loop runs on a thread of its own, with the
// station server, the command handler and the file server started. Made once, never torn down.
struct Phone {
    std::uint16_t stationPort = 0;
    std::uint16_t filePort = 0;
    std::filesystem::path documents;
    // Size in MB -> the request path of a station file of that size.
    std::map<std::int64_t, std::string> files;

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
            // The phone is never torn down (its threads run to the end), so its home, with some
            // 220 MB of station files, goes when the process ends.
            char pattern[] = "/tmp/station-bench-phone.XXXXXX";
            if (::mkdtemp(pattern)) {
                options.home = pattern;
                s_home = pattern;
                std::atexit([] {
                    std::error_code ec;
                    std::filesystem::remove_all(s_home, ec);
                });
            }
            auto* env = new host::ScopedAppEnvironment(options);
            // As the application runs: no console, the log in its file.
            host::Logger::current().removeConsoleSink();
            host::Logger::current().installFileSink();
            Util::createSettingsStoreIfAbsent();
            std::vector<BaseTestItemPtr> items;
            for (std::int64_t id : {0x1, 0x20, 0x40, 0x80, 0x400, 0x2000, 0x4000, 0x8000}) {
                auto item = std::make_shared<BaseTestItem>();
                item->setAppTestId(id);
                item->setJsonKey("Item" + std::to_string(id));
                items.push_back(item);
                Util::enSaveForKeyWithIntValue("Item" + std::to_string(id), 1);
            }
            DataManager::sharedInstance().setNeedTestItems(items);

            auto& server = ServerSocketManager::sharedInstance();
            server.setUsesEphemeralPort(true);
            server.startServer();
            stationPort = server.port();
            static auto handler = ZQQCRobotViewModel::initWith(nullptr);
            handler->bind();

            auto& fileServer = ZQRoboticServer::sharedServer();
            fileServer.setUsesEphemeralPort(true);
            fileServer.setup();
            filePort = fileServer.httpServer()->port();
            documents = env->container().documents();
            for (auto mb : kFileSizesMB) {
                std::string data(static_cast<std::size_t>(mb) * 1000 * 1000, '\0');
                for (std::size_t i = 0; i < data.size(); ++i)
                    data[i] = static_cast<char>(i * 131 % 251);
                files[mb] = "/" + ZQFileManager::saveFile(data, "mp4").value_or("");
            }
            ready.set_value();
            env->loop().run();
        }).detach();
        started.wait();
    }
    static inline std::filesystem::path s_home;
};

// A bare Asio server on one thread that sends every frame back to the connection it came from, or
// (broadcast) to every connection, as the station protocol does with its replies.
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
        std::deque<std::shared_ptr<const std::string>> outgoing;

        void readHeader()
        {
            auto self = shared_from_this();
            asio::async_read(socket, asio::buffer(header), [self](const asio::error_code& ec, std::size_t) {
                if (ec) {
                    self->server.forget(self.get());
                    return;
                }
                TestHeader h = TestHeader::decode(self->header.data());
                self->frame.assign(reinterpret_cast<const char*>(self->header.data()), 16);
                if (h.mLength <= 0) {
                    self->deliver();
                    return;
                }
                self->frame.resize(16 + static_cast<std::size_t>(h.mLength));
                asio::async_read(self->socket, asio::buffer(self->frame.data() + 16, static_cast<std::size_t>(h.mLength)),
                                 [self](const asio::error_code& bodyError, std::size_t) {
                                     if (!bodyError)
                                         self->deliver();
                                 });
            });
        }
        void deliver()
        {
            auto bytes = std::make_shared<const std::string>(frame);
            if (server.m_broadcast) {
                for (auto& session : server.m_sessions)
                    session->send(bytes);
            } else {
                send(bytes);
            }
            readHeader();
        }
        void send(const std::shared_ptr<const std::string>& bytes)
        {
            outgoing.push_back(bytes);
            if (outgoing.size() == 1)
                sendNext();
        }
        void sendNext()
        {
            auto self = shared_from_this();
            asio::async_write(socket, asio::buffer(*outgoing.front()), [self](const asio::error_code& ec, std::size_t) {
                if (ec)
                    return;
                self->outgoing.pop_front();
                if (!self->outgoing.empty())
                    self->sendNext();
            });
        }
    };

    explicit EchoServer(bool broadcast)
        : m_broadcast(broadcast), m_acceptor(m_context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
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
    void forget(Session* session)
    {
        std::erase_if(m_sessions, [session](const auto& s) { return s.get() == session; });
    }

    bool m_broadcast;
    std::vector<std::shared_ptr<Session>> m_sessions;
    asio::io_context m_context;
    asio::ip::tcp::acceptor m_acceptor;
    std::uint16_t m_port = 0;
};

int connectLoopback(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t size, int flags = 0)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | flags);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A station: one connection, large reads, replies of other stations skipped by their header alone.
class LeanStation {
public:
    explicit LeanStation(std::uint16_t port) : m_fd(connectLoopback(port)) { m_buffer.reserve(1 << 20); }
    ~LeanStation()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    bool send(std::int16_t command, std::int16_t serial, const std::string& body)
    {
        TestHeader header;
        header.mCommandId = command;
        header.mSerialNo = serial;
        header.mLength = static_cast<std::int32_t>(body.size());
        std::string frame = header.encode() + body;
        return writeAll(m_fd, frame.data(), frame.size());
    }

    // Reads until the reply with this command and serial number has come.
    bool awaitReply(std::int16_t command, std::int16_t serial)
    {
        for (;;) {
            while (m_buffer.size() - m_start >= TestHeader::kSize) {
                auto header = TestHeader::decode(reinterpret_cast<const std::uint8_t*>(m_buffer.data() + m_start));
                std::size_t length = header.mLength > 0 ? static_cast<std::size_t>(header.mLength) : 0;
                if (m_buffer.size() - m_start < TestHeader::kSize + length)
                    break;
                m_start += TestHeader::kSize + length;
                if (header.mCommandId == command && header.mSerialNo == serial)
                    return true;
            }
            if (m_start > 0) {
                m_buffer.erase(0, m_start);
                m_start = 0;
            }
            char chunk[256 * 1024];
            ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd;
    std::string m_buffer;
    std::size_t m_start = 0;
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

// Baseline p50 and p99 by station count, from the runs of this process.
std::mutex g_baselineMutex;
std::map<std::pair<int, int>, Percentiles> g_baselines; // (baseline kind, stations)

enum Target { kEcho, kBroadcast, kPhone };
enum Query { kHeartbeat, kAddress, kItems };

void BM_RoundTrips(benchmark::State& state)
{
    auto target = static_cast<Target>(state.range(0));
    auto query = static_cast<Query>(state.range(1));
    int stations = static_cast<int>(state.range(2));
    std::uint16_t port = target == kEcho ? EchoServer::instance().port()
                         : target == kBroadcast ? EchoServer::broadcasting().port()
                                                : Phone::instance().stationPort;
    std::int16_t command = query == kHeartbeat ? 10000 : 10002;
    std::string body = query == kHeartbeat ? "" : query == kAddress ? R"({"type":1})" : R"({"type":4})";
    // About the same wall time for every station count.
    int perStation = std::max(200, 8000 / stations);

    std::vector<std::unique_ptr<LeanStation>> clients;
    for (int i = 0; i < stations; ++i) {
        clients.push_back(std::make_unique<LeanStation>(port));
        if (!clients.back()->ok()) {
            state.SkipWithError("cannot connect");
            return;
        }
    }
    std::vector<double> all;
    double wall = 0;
    bool failed = false;
    for (auto _ : state) {
        std::vector<std::vector<double>> samples(static_cast<std::size_t>(stations));
        std::atomic<bool> lost{false};
        auto began = SteadyClock::now();
        std::vector<std::thread> threads;
        for (int s = 0; s < stations; ++s) {
            threads.emplace_back([&, s] {
                auto& station = *clients[static_cast<std::size_t>(s)];
                auto& mine = samples[static_cast<std::size_t>(s)];
                mine.reserve(static_cast<std::size_t>(perStation));
                // Serial numbers that are this station's alone (its index modulo 64), rising, and
                // wrapping far enough below that the phone's duplicate filter lets them pass.
                for (int k = 0; k < perStation && !lost; ++k) {
                    auto serial = static_cast<std::int16_t>((s + 1) + 64 * (k % 511));
                    auto start = SteadyClock::now();
                    if (!station.send(command, serial, body) || !station.awaitReply(command, serial)) {
                        lost = true;
                        break;
                    }
                    mine.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
                }
            });
        }
        for (auto& t : threads)
            t.join();
        double elapsed = std::chrono::duration<double>(SteadyClock::now() - began).count();
        wall += elapsed;
        state.SetIterationTime(elapsed);
        if (lost) {
            failed = true;
            break;
        }
        for (auto& m : samples)
            all.insert(all.end(), m.begin(), m.end());
    }
    if (failed) {
        state.SkipWithError("a reply did not come");
        return;
    }
    auto p = percentiles(all);
    state.counters["p50_us"] = p.p50;
    state.counters["p99_us"] = p.p99;
    state.counters["round_trips_per_s"] = wall > 0 ? static_cast<double>(all.size()) / wall : 0;
    int baselineKind = stations == 1 ? kEcho : kBroadcast;
    std::lock_guard lock(g_baselineMutex);
    if (target != kPhone) {
        g_baselines[{target, stations}] = p;
        return;
    }
    if (auto it = g_baselines.find({baselineKind, stations}); it != g_baselines.end() && it->second.p50 > 0) {
        state.counters["x_p50"] = p.p50 / it->second.p50;
        state.counters["x_p99"] = p.p99 / it->second.p99;
    }
}

void roundTripArguments(benchmark::internal::Benchmark* b)
{
    for (int stations : {1, 8, 32, 64}) {
        b->Args({stations == 1 ? kEcho : kBroadcast, kHeartbeat, stations});
        for (int query : {kHeartbeat, kAddress, kItems})
            b->Args({kPhone, query, stations});
    }
}

// ---- Downloads ------------------------------------------------------------------------------------

// A plain HTTP server that answers every request with the named file under its root through
// sendfile(2), a thread per connection, keep-alive.
class SendfileServer {
public:
    explicit SendfileServer(std::filesystem::path root) : m_root(std::move(root))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 1024);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] {
            for (;;) {
                int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                // As a web server sets it on kept-alive connections: the last short segment of a
                // body goes out at once instead of waiting for the peer's acknowledgement.
                int yes = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                // The same congestion control as the file server gives a peer on this host.
                host::net::detail::unpaceLoopbackConnection(client);
                std::thread([this, client] {
                    ::pthread_setname_np(::pthread_self(), "sendfile-conn");
                    serve(client);
                }).detach();
            }
        }).detach();
    }
    std::uint16_t port() const { return m_port; }

private:
    void serve(int client)
    {
        std::string request;
        char buffer[4096];
        for (;;) {
            auto end = request.find("\r\n\r\n");
            if (end == std::string::npos) {
                ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            auto pathStart = request.find(' ') + 1;
            auto path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
            request.erase(0, end + 4);
            int fd = ::open((m_root / path.substr(1)).c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            if (fd < 0 || ::fstat(fd, &info) != 0)
                break;
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + std::to_string(info.st_size) + "\r\n\r\n";
            // The head goes out with the body's first bytes (MSG_MORE), not as a small segment of its
            // own that Nagle holds back until the peer's delayed acknowledgement.
            if (!writeAll(client, head.data(), head.size(), MSG_MORE)) {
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

    std::filesystem::path m_root;
    int m_listen = -1;
    std::uint16_t m_port = 0;
};

SendfileServer& sendfileServer()
{
    static auto* server = new SendfileServer(Phone::instance().documents);
    return *server;
}

// nginx on a free loopback port serving the phone's documents folder with sendfile on; port 0 when
// nginx is not installed or did not start.
class Nginx {
public:
    static Nginx& instance()
    {
        static auto* nginx = new Nginx();
        return *nginx;
    }
    std::uint16_t port() const { return m_port; }
    const std::string& why() const { return m_why; }

private:
    Nginx()
    {
        const char* binary = nullptr;
        for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
            if (::access(candidate, X_OK) == 0)
                binary = candidate;
        if (!binary) {
            m_why = "nginx is not installed: its baseline is skipped";
            return;
        }
        char pattern[] = "/tmp/station-bench-nginx.XXXXXX";
        if (!::mkdtemp(pattern)) {
            m_why = "no temporary folder for nginx";
            return;
        }
        std::filesystem::path dir = pattern;
        // A free port: bound, read and let go (nothing else on this machine races for it).
        int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        std::uint16_t port = ntohs(address.sin_port);
        ::close(probe);
        unsigned workers = std::max(1u, std::thread::hardware_concurrency() / 2);
        std::ofstream(dir / "nginx.conf") << "daemon off;\nmaster_process on;\nworker_processes " << workers << ";\n"
                                          << (::geteuid() == 0 ? "user root;\n" : "") << "pid " << (dir / "nginx.pid").string()
                                          << ";\nerror_log " << (dir / "error.log").string()
                                          << " error;\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n"
                                          << "  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 1000000;\n"
                                          << "  default_type video/mp4;\n"
                                          << "  client_body_temp_path " << (dir / "body").string() << ";\n"
                                          << "  proxy_temp_path " << (dir / "proxy").string() << ";\n"
                                          << "  fastcgi_temp_path " << (dir / "fastcgi").string() << ";\n"
                                          << "  uwsgi_temp_path " << (dir / "uwsgi").string() << ";\n"
                                          << "  scgi_temp_path " << (dir / "scgi").string() << ";\n"
                                          << "  server {\n    listen 127.0.0.1:" << port << ";\n    root "
                                          << Phone::instance().documents.string() << ";\n  }\n}\n";
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(binary, binary, "-p", dir.c_str(), "-e", (dir / "error.log").c_str(), "-c", (dir / "nginx.conf").c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid < 0) {
            m_why = "cannot start nginx";
            return;
        }
        s_pid = pid;
        s_dir = dir;
        std::atexit([] {
            if (s_pid > 0) {
                ::kill(s_pid, SIGQUIT);
                ::waitpid(s_pid, nullptr, 0);
            }
            std::error_code ec;
            std::filesystem::remove_all(s_dir, ec);
        });
        for (int attempt = 0; attempt < 500; ++attempt) {
            int fd = connectLoopback(port);
            if (fd >= 0) {
                ::close(fd);
                m_port = port;
                return;
            }
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                s_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_why = "nginx did not start (see " + (dir / "error.log").string() + ")";
    }

    static inline pid_t s_pid = -1;
    static inline std::filesystem::path s_dir;
    std::uint16_t m_port = 0;
    std::string m_why;
};

// libmicrohttpd with nothing of the file server's own: a thread per connection, and every request
// answered with the file under the phone's documents that its path names, from its descriptor.
class BareLibmicrohttpd {
public:
    static BareLibmicrohttpd& instance()
    {
        static auto* server = new BareLibmicrohttpd();
        return *server;
    }
    std::uint16_t port() const { return m_port; }

private:
    BareLibmicrohttpd() : m_root(Phone::instance().documents.string())
    {
        m_daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL | MHD_USE_TURBO, 0,
                                    nullptr, nullptr, &BareLibmicrohttpd::answer, this, MHD_OPTION_SOCK_ADDR, loopbackAddress(),
                                    MHD_OPTION_NOTIFY_CONNECTION, &BareLibmicrohttpd::connectionStarted, nullptr, MHD_OPTION_END);
        if (const auto* info = m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr)
            m_port = info->port;
    }
    static sockaddr* loopbackAddress()
    {
        static sockaddr_in address = [] {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return a;
        }();
        return reinterpret_cast<sockaddr*>(&address);
    }
    // The same congestion control as the file server gives a peer on this host.
    static void connectionStarted(void*, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
    {
        if (code != MHD_CONNECTION_NOTIFY_STARTED)
            return;
        if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
            host::net::detail::unpaceLoopbackConnection(info->connect_fd);
    }
    static MHD_Result answer(void* cls, MHD_Connection* connection, const char* url, const char*, const char*, const char*,
                             std::size_t*, void** context)
    {
        // The first call only announces the request.
        if (!*context) {
            *context = connection;
            return MHD_YES;
        }
        auto* self = static_cast<BareLibmicrohttpd*>(cls);
        int fd = ::open((self->m_root + url).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            if (fd >= 0)
                ::close(fd);
            return MHD_NO;
        }
        MHD_Response* response = MHD_create_response_from_fd64(static_cast<std::uint64_t>(info.st_size), fd);
        MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return result;
    }

    std::string m_root;
    MHD_Daemon* m_daemon = nullptr;
    std::uint16_t m_port = 0;
};

// A download client: keep-alive, 1 MiB reads, bytes counted into 250 ms windows.
struct Windows {
    static constexpr auto kWidth = std::chrono::milliseconds(250);
    std::vector<std::atomic<std::int64_t>> bytes = std::vector<std::atomic<std::int64_t>>(400);
};

bool downloadLoop(std::uint16_t port, const std::string& path, SteadyClock::time_point began, SteadyClock::time_point until,
                  Windows& windows, std::atomic<std::int64_t>& total)
{
    int fd = connectLoopback(port);
    if (fd < 0) {
        std::fprintf(stderr, "download: cannot connect to port %u (errno %d)\n", port, errno);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    bool ok = true;
    while (ok && SteadyClock::now() < until) {
        if (!writeAll(fd, request.data(), request.size())) {
            ok = false;
            break;
        }
        // Header, then exactly Content-Length bytes.
        std::string head;
        std::size_t headerEnd = std::string::npos;
        std::int64_t remaining = -1;
        while (ok) {
            ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                std::fprintf(stderr, "download: connection ended (%zd, errno %d) with %lld bytes to come\n", n, errno,
                             static_cast<long long>(remaining));
                ok = false;
                break;
            }
            std::int64_t body = n;
            if (remaining < 0) {
                // Only the head is kept: the body's bytes in this read are counted, not copied.
                std::size_t before = head.size();
                head.append(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(n), 8192));
                headerEnd = head.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
                if (headerEnd == std::string::npos) {
                    if (head.size() >= 65536 || static_cast<std::size_t>(n) > 8192) {
                        std::fprintf(stderr, "download: no end of the head in %zu bytes\n", head.size());
                        ok = false;
                        break;
                    }
                    continue;
                }
                head.resize(headerEnd + 4);
                auto at = head.find("Content-Length: ");
                if (at == std::string::npos)
                    at = head.find("content-length: ");
                if (head.compare(0, 12, "HTTP/1.1 200") != 0 || at == std::string::npos) {
                    std::fprintf(stderr, "download: unexpected reply %s\n", head.c_str());
                    ok = false;
                    break;
                }
                remaining = std::stoll(head.substr(at + 16));
                body = n - static_cast<std::int64_t>(head.size() - before);
            }
            remaining -= body;
            total += body;
            auto window = static_cast<std::size_t>((SteadyClock::now() - began) / Windows::kWidth);
            if (window < windows.bytes.size())
                windows.bytes[window] += body;
            if (remaining <= 0)
                break;
        }
    }
    ::close(fd);
    return ok;
}

enum Server { kSendfile, kNginx, kLibmicrohttpd, kFileServer };

std::mutex g_downloadMutex;
std::map<std::tuple<int, std::int64_t, int>, double> g_throughput; // (server, MB, clients) -> MB/s

void BM_Download(benchmark::State& state)
{
    auto server = static_cast<Server>(state.range(0));
    std::int64_t mb = state.range(1);
    int clients = static_cast<int>(state.range(2));
    auto& phone = Phone::instance();
    std::uint16_t port = 0;
    if (server == kSendfile) {
        port = sendfileServer().port();
    } else if (server == kNginx) {
        port = Nginx::instance().port();
        if (port == 0) {
            state.SkipWithError(Nginx::instance().why().c_str());
            return;
        }
    } else if (server == kLibmicrohttpd) {
        port = BareLibmicrohttpd::instance().port();
        if (port == 0) {
            state.SkipWithError("bare libmicrohttpd did not start");
            return;
        }
    } else {
        port = phone.filePort;
    }
    const std::string& path = phone.files.at(mb);
    // Long enough for several whole files even at the largest size.
    auto duration = std::chrono::milliseconds(mb >= 200 ? 4000 : 2500);
    double mbps = 0;
    double dip = 1;
    double dipStart = 1;
    for (auto _ : state) {
        Windows windows;
        std::atomic<std::int64_t> total{0};
        std::atomic<bool> failed{false};
        auto began = SteadyClock::now();
        auto until = began + duration;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                if (!downloadLoop(port, path, began, until, windows, total))
                    failed = true;
            });
        for (auto& t : threads)
            t.join();
        double elapsed = std::chrono::duration<double>(SteadyClock::now() - began).count();
        state.SetIterationTime(elapsed);
        if (failed) {
            state.SkipWithError("a download failed");
            return;
        }
        state.SetBytesProcessed(total.load());
        mbps = static_cast<double>(total.load()) / 1e6 / elapsed;
        // Whole windows inside the run only.
        std::vector<double> perWindow;
        auto whole = static_cast<std::size_t>(duration / Windows::kWidth);
        for (std::size_t w = 0; w < whole && w < windows.bytes.size(); ++w)
            perWindow.push_back(static_cast<double>(windows.bytes[w].load()));
        if (perWindow.size() >= 3) {
            auto sorted = perWindow;
            std::sort(sorted.begin(), sorted.end());
            double median = sorted[sorted.size() / 2];
            dip = median > 0 ? *std::min_element(perWindow.begin() + 1, perWindow.end()) / median : 0;
            dipStart = median > 0 ? perWindow.front() / median : 0;
        }
    }
    state.counters["MBps"] = mbps;
    state.counters["dip"] = dip;
    state.counters["dip_start"] = dipStart;
    std::lock_guard lock(g_downloadMutex);
    g_throughput[{server, mb, clients}] = mbps;
    if (server == kFileServer) {
        if (auto it = g_throughput.find({kSendfile, mb, clients}); it != g_throughput.end() && it->second > 0)
            state.counters["x_sendfile"] = mbps / it->second;
        if (auto it = g_throughput.find({kNginx, mb, clients}); it != g_throughput.end() && it->second > 0)
            state.counters["x_nginx"] = mbps / it->second;
        if (auto it = g_throughput.find({kLibmicrohttpd, mb, clients}); it != g_throughput.end() && it->second > 0)
            state.counters["x_libmicrohttpd"] = mbps / it->second;
    }
}

void downloadArguments(benchmark::internal::Benchmark* b)
{
    for (auto mb : kFileSizesMB)
        for (int clients : {1, 4, 16})
            for (int server : {kSendfile, kNginx, kLibmicrohttpd, kFileServer})
                b->Args({server, mb, clients});
}

} // namespace

BENCHMARK(BM_RoundTrips)->ArgNames({"target", "query", "stations"})->Apply(roundTripArguments)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download)->ArgNames({"server", "MB", "clients"})->Apply(downloadArguments)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
