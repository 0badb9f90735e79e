/*
 * Runs the built programs as child processes for end-to-end tests. Program paths come from the
 * running test binary. Process spawns a child with its output on a nonblocking pipe and polls that
 * pipe. Stub runs server-stub on port 0, reads its port from the first output line and reads its
 * request log from its file; it also sends raw HTTP control requests. TempDir and StubRunTest give
 * each test its own directory and skip when the programs are absent.
 */
#include "E2ESupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace e2e {

std::filesystem::path buildDir()
{
    // /proc/self/exe resolves to the test binary; the parent of its directory is taken as the
    // build directory, with the programs under apps/.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

std::filesystem::path program(const std::string& name) { return buildDir() / "apps" / name; }

Process::Process(const std::filesystem::path& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment)
{
    // Given entries come first, and each inherited variable is appended unless a given entry has
    // the same name (the text before the first '='). For example, a given "HOME=/x" replaces the
    // inherited HOME.
    std::vector<std::string> variables(environment);
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(environment.begin(), environment.end(),
                                    [&](const std::string& given) { return given.substr(0, given.find('=')) == name; });
        if (!replaced)
            variables.push_back(std::move(entry));
    }
    // envp points into variables, which stays alive until posix_spawn has returned.
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    // One pipe carries both stdout and stderr; if pipe fails, the object stays unstarted with
    // m_pid -1.
    int fds[2];
    if (pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    // The child closes its copy of the read end, keeping only the duplicated write end.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string name = path.string();
    // argv needs mutable char*, so the arguments are copied, with the program path as argv[0].
    std::vector<std::string> copies(args);
    std::vector<char*> argv{name.data()};
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, name.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so reads see end-of-file once no child process holds it.
    close(fds[1]);
    // On spawn failure the read end is closed too, leaving neither pid nor fd.
    if (spawned != 0) {
        close(fds[0]);
        return;
    }
    m_pid = pid;
    m_fd = fds[0];
    // Nonblocking, so pump's read loop stops when the pipe is drained instead of blocking.
    fcntl(m_fd, F_SETFL, O_NONBLOCK);
}

Process::~Process()
{
    // A child with no recorded status is killed and reaped so it does not outlive the test.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (m_fd >= 0)
        close(m_fd);
}

// Waits up to wait for output, drains all that is available, then reaps without blocking. The
// status is the exit code, or 128 plus the signal for a killed child (137 for SIGKILL).
bool Process::pump(std::chrono::milliseconds wait)
{
    if (m_fd >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(wait.count()));
        char buffer[8192];
        ssize_t n;
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0)
            m_output.append(buffer, static_cast<std::size_t>(n));
    }
    if (m_pid > 0 && !m_status) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return m_pid > 0 && !m_status;
}

bool Process::waitForOutput(const std::string& text, std::chrono::seconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // pump waits up to its default 100 ms, so this loop does not spin.
        bool running = pump();
        if (m_output.find(text) != std::string::npos)
            return true;
        if (!running) {
            // A last nonblocking drain catches output written just before the child ended.
            pump(std::chrono::milliseconds(0));
            return m_output.find(text) != std::string::npos;
        }
    }
    return false;
}

int Process::wait(std::chrono::seconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    // Past the limit the child is killed and -1 is returned, even though kill records its status.
    while (pump()) {
        if (std::chrono::steady_clock::now() > end) {
            kill(SIGKILL);
            return -1;
        }
    }
    // The final drain collects output still in the pipe after the child ended.
    pump(std::chrono::milliseconds(0));
    return m_status.value_or(-1);
}

void Process::kill(int signal)
{
    // Does nothing for an unstarted or already reaped child.
    if (m_pid <= 0 || m_status)
        return;
    ::kill(m_pid, signal);
    int status = 0;
    // waitpid blocks until the child ends; the status is then recorded as pump records it.
    waitpid(m_pid, &status, 0);
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pump(std::chrono::milliseconds(0));
}

Stub::Stub(const std::filesystem::path& logFile)
    : m_log(logFile), m_process(program("server-stub"), {"--port", "0", "--log", logFile.string()})
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end && m_process.pump()) {
        auto newline = m_process.output().find('\n');
        if (newline == std::string::npos)
            continue;
        std::string first = m_process.output().substr(0, newline);
        // npos means the whole line is digits, so all of it is parsed.
        auto digits = first.find_last_not_of("0123456789");
        m_port = std::atoi(first.substr(digits == std::string::npos ? 0 : digits + 1).c_str());
        break;
    }
}

std::vector<nlohmann::json> Stub::requests() const
{
    std::vector<nlohmann::json> out;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) {
        // Parsing without exceptions means a partly written or non-JSON line becomes a discarded
        // value and is skipped.
        auto value = nlohmann::json::parse(line, nullptr, false);
        if (value.is_object())
            out.push_back(std::move(value));
    }
    return out;
}

std::vector<std::string> Stub::paths() const
{
    std::vector<std::string> out;
    for (const auto& entry : requests())
        out.push_back(entry.value("method", "") + " " + entry.value("path", ""));
    return out;
}

// Sends one request over a fresh loopback connection; Connection: close lets the reply be read
// until the server closes. The result is the number after the first space of the status line
// ("HTTP/1.1 200 OK" gives 200), or 0 when connecting, sending or parsing fails.
int Stub::control(const std::string& method, const std::string& target, const std::string& body)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return 0;
    }
    std::ostringstream request;
    request << method << " " << target << " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
            << "Content-Type: application/json\r\nContent-Length: " << body.size() << "\r\n\r\n" << body;
    std::string text = request.str();
    // A short send counts as failure.
    if (send(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        close(fd);
        return 0;
    }
    std::string reply;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    auto space = reply.find(' ');
    return space == std::string::npos ? 0 : std::atoi(reply.c_str() + space + 1);
}

TempDir::TempDir()
{
    std::random_device random;
    // A random number and the pid keep the name distinct between test processes.
    m_path = std::filesystem::temp_directory_path() / ("e2e-" + std::to_string(random()) + std::to_string(getpid()));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Removal errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> appArguments(const std::filesystem::path& home, const std::string& serverURL,
                                      const std::string& until, std::vector<std::string> more)
{
    std::vector<std::string> args{"--home", home.string(), "--server", serverURL, "--clock", "fast", "--operator", "auto",
                                  "--until", until, "--timeout", "240", "--ephemeral-station-ports"};
    // more goes after the defaults; passing {"--timeout", "60"} yields two --timeout pairs, 240
    // then 60.
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void StubRunTest::SetUp()
{
    // GTEST_SKIP returns from SetUp, so no stub is started when either program is missing.
    if (!std::filesystem::exists(program("inspection-app")) || !std::filesystem::exists(program("server-stub")))
        GTEST_SKIP() << "inspection-app and server-stub are not built";
    home = dir.path() / "home";
    stub = std::make_unique<Stub>(dir.path() / "stub.log");
    // Fails the test when no port was read from the stub.
    ASSERT_TRUE(stub->ok());
}

} // namespace e2e
