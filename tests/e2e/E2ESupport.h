#pragma once
// Running the built programs over loopback: the server stub (its port read from its first line, its
// request log from the file it writes, its faults set over its control API) and the application.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Requests as the stub's request log names them ("<method> <path>").
inline const std::string kChannelMatch = "POST /opt-app-service/channel/match";
inline const std::string kTraceId = "GET /opt-app-service//app/trace/get-trace-id";
inline const std::string kVersionInfo = "GET /opt-app-service/inspection-version-info";
inline const std::string kModelMatch = "POST /opt-app-service/inspection-model-mapping/match-by-rules";
inline const std::string kAppCodes = "POST /opt-app-service/app-property-name";
inline const std::string kCreateReport = "POST /opt-app-service/create-report";

std::filesystem::path buildDir();
std::filesystem::path program(const std::string& name);

// A child process whose standard output (and error) is collected.
class Process {
public:
    // environment: "NAME=value" entries added to (or replacing those of) this process's environment.
    Process(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Reads what is there; true while the process runs.
    bool pump(std::chrono::milliseconds wait = std::chrono::milliseconds(100));
    // Reads until the output holds text or the process ends or time runs out.
    bool waitForOutput(const std::string& text, std::chrono::seconds limit);
    // Waits for the end; the exit status, or -1 after the limit (the process is then killed).
    int wait(std::chrono::seconds limit);
    void kill(int signal);
    const std::string& output() const { return m_output; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_output;
    std::optional<int> m_status;
};

// The server-stub program on a free loopback port.
class Stub {
public:
    explicit Stub(const std::filesystem::path& logFile);
    bool ok() const { return m_port != 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // The requests logged so far, each {"method","path","body",...}.
    std::vector<nlohmann::json> requests() const;
    // "METHOD path" of each logged request.
    std::vector<std::string> paths() const;
    // A control request; the status code (0 when it could not be sent).
    int control(const std::string& method, const std::string& target, const std::string& body = {});

private:
    std::filesystem::path m_log;
    Process m_process;
    int m_port = 0;
};

// The arguments of a run of inspection-app on a home against a stub: the fast clock, the automatic
// operator, a time-out of 240 s, station ports the system chooses, until the goal; arguments in
// more come last and win over these.
std::vector<std::string> appArguments(const std::filesystem::path& home, const std::string& serverURL,
                                      const std::string& until, std::vector<std::string> more = {});

// A fresh temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A test that runs inspection-app against its own stub: a temporary directory holding the stub's
// request log and the application's home. Skipped where the programs are not built.
class StubRunTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<Stub> stub;
    std::filesystem::path home;

    void SetUp() override;
};

} // namespace e2e
