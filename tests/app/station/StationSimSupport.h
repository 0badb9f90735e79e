/*
 * Spawns the station-sim program with its stdout piped back to this process and keeps pumping the
 * main loop until it exits, so the station server here can answer the commands it sends. Output is
 * read without blocking on each pump pass and once more after the exit. Each output line that
 * parses as JSON is kept, and replyTo looks up a command's reply among those lines.
 */
#pragma once
// The station simulator run as the separate program it is, against the station link of this process:
// the main loop keeps serving its commands while it runs.
#include "StationTestSupport.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace stationtest {

using json = nlohmann::json;

inline std::filesystem::path simulatorPath()
{
    // The simulator sits beside the test binary's parent directory, e.g. build/tests/x gives
    // build/apps/station-sim.
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "apps" / "station-sim";
}

struct RunResult {
    int exitCode = -1;
    std::string output;
    std::vector<json> lines;
};

// Runs the simulator while the main loop keeps serving the commands it sends.
inline RunResult runSimulator(host::ScopedAppEnvironment& env, const std::vector<std::string>& args)
{
    RunResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its stdout into the pipe and does not keep the read end open.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string program = simulatorPath().string();
    std::vector<char*> argv{program.data()};
    // argv needs mutable char pointers, so the arguments are copied; the copies must outlive
    // posix_spawn.
    std::vector<std::string> copies(args);
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that, once the child exits, reads hit end of file rather
    // than waiting on a writer that still exists.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    // Non-blocking, so draining inside the predicate never stalls the main loop, and the child
    // never stalls on a full pipe.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    int status = 0;
    bool exited = pumpUntil(
        env,
        [&] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
                result.output.append(buffer, static_cast<std::size_t>(n));
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        host::Seconds(20));
    // After 20 seconds the child is killed and reaped; exitCode then stays -1.
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    // -1 also covers a child that ended by a signal.
    result.exitCode = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        // Lines that are not JSON are skipped instead of throwing.
        auto parsed = json::parse(line, nullptr, false);
        if (!parsed.is_discarded())
            result.lines.push_back(parsed);
    }
    return result;
}

// Returns the first "<<" line with that commandId, or nullptr; the pointer lives only as long as
// run.
inline const json* replyTo(const RunResult& run, int command)
{
    for (const auto& line : run.lines)
        if (line.value("direction", "") == "<<" && line.value("commandId", 0) == command)
            return &line;
    return nullptr;
}

} // namespace stationtest
