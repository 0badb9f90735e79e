/*
 * Drives one headless Chromium process over the DevTools protocol on a pair of pipes, sending
 * NUL-terminated JSON commands and matching replies to them by id. A reader thread splits the
 * incoming stream, and dispatch hands each reply or page event back as a task posted to the run
 * loop that asked, so callbacks run on that loop and not on the reader thread. Each Page is one
 * browser tab: openPage creates and attaches it, then enables its events, and commands issued
 * before that finishes are queued. A shared alive flag lets a destroyed page skip replies and
 * events already posted to its loop.
 */
#include "host/ui/BrowserEngine.h"

#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Log.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace host::ui {

namespace {

// Tried in this order; the first one that is executable is used.
constexpr const char* kBrowserPaths[] = {"/usr/bin/chromium-headless-shell", "/usr/lib/chromium/chromium-headless-shell"};

// Keeps writing from where a short write stopped, retries on EINTR, and returns false on an error
// or a zero-byte write.
bool writeAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

BrowserEngine* BrowserEngine::shared()
{
    static std::mutex mutex;
    static std::unique_ptr<BrowserEngine> engine;
    // Only the first call tries to start the engine; if that fails, every later call returns null
    // without trying again, and the mutex makes concurrent first calls start at most one process.
    static bool tried = false;
    std::lock_guard lock(mutex);
    if (!tried) {
        tried = true;
        auto made = std::unique_ptr<BrowserEngine>(new BrowserEngine());
        if (made->start())
            engine = std::move(made);
        else
            LOG_WARN("web view: no browser engine (chromium-headless-shell), web views only record what they are asked");
    }
    return engine.get();
}

bool BrowserEngine::start()
{
    const char* binary = nullptr;
    for (const char* path : kBrowserPaths)
        if (::access(path, X_OK) == 0) {
            binary = path;
            break;
        }
    if (!binary)
        return false;
    // O_CLOEXEC keeps these pipe ends out of any process this one spawns; the child's dup2 copies
    // below do not carry the flag, so only those survive its exec.
    int toBrowser[2], fromBrowser[2];
    if (::pipe2(toBrowser, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromBrowser, O_CLOEXEC) != 0) {
        ::close(toBrowser[0]);
        ::close(toBrowser[1]);
        return false;
    }
    // Each engine gets a fresh profile directory, which the destructor removes.
    char profile[] = "/tmp/inspection-browser.XXXXXX";
    if (!::mkdtemp(profile))
        return false;
    m_profileDir = profile;
    std::vector<std::string> args = {
        binary, "--headless", "--remote-debugging-pipe", "--no-sandbox", "--disable-gpu", "--no-first-run",
        "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--disable-default-apps", "--disable-extensions", "--mute-audio", "--no-proxy-server",
        "--disable-breakpad", "--disable-domain-reliability", "--metrics-recording-only",
        // Every host name is loopback: a page can reach nothing but this machine's own servers.
        "--host-resolver-rules=MAP * 127.0.0.1",
        "--user-data-dir=" + m_profileDir, "about:blank"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads commands on fd 3 and writes replies on fd 4, where --remote-debugging-pipe
    // expects them; its stdout and stderr go to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, toBrowser[0], 3);
    posix_spawn_file_actions_adddup2(&actions, fromBrowser[1], 4);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, binary, &actions, nullptr, argv.data(), environ);
    // The parent then closes its copies of the child's ends, so when the browser exits the reader
    // gets end of file instead of waiting on a write end this process still holds.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toBrowser[0]);
    ::close(fromBrowser[1]);
    if (spawned != 0) {
        ::close(toBrowser[1]);
        ::close(fromBrowser[0]);
        return false;
    }
    m_pid = pid;
    m_toBrowser = toBrowser[1];
    m_fromBrowser = fromBrowser[0];
    ::signal(SIGPIPE, SIG_IGN);
    // SIGPIPE is ignored just above, so a write to a browser that has exited fails with an error
    // that writeAll reports instead of ending this process.
    m_reader = std::thread([this] { readLoop(); });
    LOG_INFO("web view: browser engine started ({})", binary);
    return true;
}

BrowserEngine::~BrowserEngine()
{
    // Order matters: closing the command pipe and terminating the browser make it exit, waitpid
    // reaps it, and only then is the reader joined, since the reader leaves its loop on end of
    // file from the ended browser.
    if (m_toBrowser >= 0)
        ::close(m_toBrowser);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_fromBrowser >= 0)
        ::close(m_fromBrowser);
    std::error_code ignored;
    std::filesystem::remove_all(m_profileDir, ignored);
}

void BrowserEngine::send(const std::string& method, nlohmann::json params, const std::string& sessionId, RunLoop* loop,
                         std::shared_ptr<std::atomic<bool>> alive, Reply reply)
{
    // Commands without a session id go to the browser itself; a session id routes them to one
    // attached page.
    nlohmann::json message = {{"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty())
        message["sessionId"] = sessionId;
    long long id;
    {
        // The id is taken and the reply registered before the write, so a reply that comes back at
        // once already finds its entry.
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        message["id"] = id;
        Pending pending;
        pending.loop = loop;
        // With a loop, external work is begun on it and held in the entry; with no loop, as for a
        // page close, dispatch delivers no reply.
        if (loop)
            pending.work = loop->beginExternalWork();
        pending.alive = std::move(alive);
        pending.reply = std::move(reply);
        m_pending.emplace(id, std::move(pending));
    }
    std::string text = message.dump();
    // Each message ends with a NUL byte, which frames messages on the pipe in both directions.
    text.push_back('\0');
    // On a failed write the entry is dropped, so its reply is never called.
    if (!writeAll(m_toBrowser, text)) {
        std::lock_guard lock(m_mutex);
        m_pending.erase(id);
        LOG_ERROR("web view: the browser engine is gone");
    }
}

void BrowserEngine::readLoop()
{
    std::string buffer;
    char chunk[65536];
    while (true) {
        ssize_t n = ::read(m_fromBrowser, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, once the browser has closed its end, or a read error ends the loop.
        if (n <= 0)
            break;
        // Bytes accumulate until a NUL ends a message: a chunk holding "A\0B" dispatches A and
        // keeps B until a later chunk brings its NUL.
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = buffer.find('\0')) != std::string::npos) {
            // Parsing without exceptions yields a discarded value for bad text, which is not an
            // object and so is skipped.
            auto message = nlohmann::json::parse(buffer.substr(0, end), nullptr, false);
            buffer.erase(0, end + 1);
            if (message.is_object())
                dispatch(message);
        }
    }
    // The browser ended: every command still waiting fails.
    std::lock_guard lock(m_mutex);
    // Only entries whose page is still alive and that have a loop get the failure posted; the rest
    // are dropped without a reply.
    for (auto& [id, pending] : m_pending)
        if (pending.alive && *pending.alive && pending.loop)
            pending.loop->post([reply = pending.reply] {
                if (reply)
                    reply(nullptr, std::string("the browser engine ended"));
            });
    m_pending.clear();
}

void BrowserEngine::dispatch(const nlohmann::json& message)
{
    std::lock_guard lock(m_mutex);
    // A message with an integer id is a reply to a command; anything else is treated as an event.
    if (message.contains("id") && message["id"].is_number_integer()) {
        auto it = m_pending.find(message["id"].get<long long>());
        // Replies to ids with no entry, such as those erased after a failed write, are ignored.
        if (it == m_pending.end())
            return;
        Pending pending = std::move(it->second);
        m_pending.erase(it);
        // The entry is removed before these checks, so a reply for a dead page, or for a command
        // with no loop or no reply, still frees it.
        if (!pending.loop || !pending.alive || !*pending.alive || !pending.reply)
            return;
        std::optional<std::string> error;
        nlohmann::json result = message.value("result", nlohmann::json());
        // An error reply fails with its message, or with "protocol error" when it has none.
        if (message.contains("error"))
            error = message["error"].value("message", std::string("protocol error"));
        // The work is held until the reply has been handled on the loop.
        auto work = std::make_shared<RunLoop::ExternalWork>(std::move(pending.work));
        pending.loop->post([reply = std::move(pending.reply), result, error, alive = pending.alive, work] {
            if (*alive)
                reply(result, error);
        });
        return;
    }
    const std::string method = message.value("method", "");
    const std::string sessionId = message.value("sessionId", "");
    auto it = m_sessions.find(sessionId);
    // Events reach only sessions a page has registered; browser-level events and those of
    // destroyed pages are dropped.
    if (sessionId.empty() || it == m_sessions.end())
        return;
    auto& session = it->second;
    if (!session.alive || !*session.alive || !session.loop)
        return;
    // The loading work begun here is held in the session until a load or stopped-loading event
    // moves it into the task posted below.
    if (method == "Page.frameStartedLoading")
        session.loading = session.loop->beginExternalWork();
    const bool loadDone = method == "Page.lifecycleEvent" && message["params"].value("name", "") == "load";
    // Only these three events are passed to the page; a navigated event carries an empty work and
    // leaves a load in progress untouched.
    if (loadDone || method == "Page.frameNavigated" || method == "Page.frameStoppedLoading") {
        auto work = std::make_shared<RunLoop::ExternalWork>();
        if (method != "Page.frameNavigated")
            *work = std::move(session.loading);
        session.loop->post([page = session.page, message, alive = session.alive, work] {
            auto p = page.lock();
            if (p && *alive)
                p->event(message);
        });
    }
}

std::shared_ptr<BrowserEngine::Page> BrowserEngine::openPage(PageEvents events)
{
    // Pages always report to the current environment's main loop.
    RunLoop* loop = &AppEnvironment::current().mainLoop();
    auto page = std::shared_ptr<Page>(new Page(*this, std::move(events), loop));
    std::weak_ptr<Page> weak = page;
    // Set-up runs as a chain of replies: create a tab, attach to it with a flat session so its
    // messages share this pipe and carry a session id, register the session, then configure and
    // enable the page.
    send("Target.createTarget", {{"url", "about:blank"}}, {}, loop, page->m_alive,
         [this, weak, loop](const nlohmann::json& result, const std::optional<std::string>& error) {
             auto p = weak.lock();
             if (!p || error)
                 return;
             p->m_targetId = result.value("targetId", "");
             send("Target.attachToTarget", {{"targetId", p->m_targetId}, {"flatten", true}}, {}, loop, p->m_alive,
                  [this, weak, loop](const nlohmann::json& attached, const std::optional<std::string>& failed) {
                      auto page = weak.lock();
                      if (!page || failed)
                          return;
                      page->m_sessionId = attached.value("sessionId", "");
                      {
                          std::lock_guard lock(m_mutex);
                          Session session;
                          session.page = page;
                          session.loop = loop;
                          session.alive = page->m_alive;
                          m_sessions[page->m_sessionId] = std::move(session);
                      }
                      send("Emulation.setDeviceMetricsOverride",
                           {{"width", 414}, {"height", 896}, {"deviceScaleFactor", 2}, {"mobile", true}},
                           page->m_sessionId, loop, page->m_alive, {});
                      // Nothing is loaded before the page reports its events, or a quick load ends
                      // unheard.
                      send("Page.enable", nlohmann::json::object(), page->m_sessionId, loop, page->m_alive, {});
                      // Only this last reply marks the page enabled and runs the commands queued
                      // by command, in the order they were issued; the queue is moved out first,
                      // so replayed commands see it empty.
                      send("Page.setLifecycleEventsEnabled", {{"enabled", true}}, page->m_sessionId, loop, page->m_alive,
                           [weak](const nlohmann::json&, const std::optional<std::string>&) {
                               auto enabled = weak.lock();
                               if (!enabled)
                                   return;
                               enabled->m_enabled = true;
                               auto waiting = std::move(enabled->m_waiting);
                               for (auto& step : waiting)
                                   step();
                           });
                  });
         });
    return page;
}

BrowserEngine::Page::~Page()
{
    *m_alive = false;
    {
        // Once alive is cleared, tasks already posted for this page do nothing when they run, and
        // erasing the session stops new events from reaching it.
        std::lock_guard lock(m_engine.m_mutex);
        m_engine.m_sessions.erase(m_sessionId);
    }
    // The close goes out with no loop, so dispatch discards its reply; a page whose create reply
    // never came has no target to close.
    if (!m_targetId.empty())
        m_engine.send("Target.closeTarget", {{"targetId", m_targetId}}, {}, nullptr, m_alive, {});
}

void BrowserEngine::Page::command(const std::string& method, nlohmann::json params, Reply reply)
{
    // Before set-up finishes the command is queued and later replayed through command; the page is
    // held weakly, so a queued command of a destroyed page is dropped.
    if (!m_enabled) {
        std::weak_ptr<Page> weak = weak_from_this();
        m_waiting.push_back([weak, method, params = std::move(params), reply = std::move(reply)]() mutable {
            if (auto p = weak.lock())
                p->command(method, std::move(params), std::move(reply));
        });
        return;
    }
    m_engine.send(method, std::move(params), m_sessionId, m_loop, m_alive, std::move(reply));
}

void BrowserEngine::Page::finishNavigation(std::optional<std::string> error)
{
    // Returns at once when nothing is waiting, so a timeout after a finished load, or a late
    // reply, does not finish a navigation twice.
    if (!m_navigationDone)
        return;
    // The callback is moved out and the state cleared before it runs, so the callback itself may
    // start a new navigation.
    auto callback = std::move(m_navigationDone);
    m_navigationDone = nullptr;
    m_navigationLoader.clear();
    m_loadedLoaders.clear();
    m_navigationWork.release();
    callback(std::move(error));
}

void BrowserEngine::Page::navigate(const std::string& url, double timeoutSeconds,
                                   std::function<void(std::optional<std::string>)> done)
{
    // Each navigation gets a number that its timeout and reply check: after two navigate calls,
    // the first one's timeout sees 2 against 1 and does nothing.
    const auto navigation = ++m_navigation;
    m_navigationDone = std::move(done);
    m_navigationLoader.clear();
    m_loadedLoaders.clear();
    m_navigationWork = m_loop->beginExternalWork();
    std::weak_ptr<Page> weak = weak_from_this();
    auto finish = [weak, navigation](std::optional<std::string> error) {
        auto p = weak.lock();
        if (p && p->m_navigation == navigation)
            p->finishNavigation(std::move(error));
    };
    // The timeout is always posted; if the load finished first, finishNavigation finds nothing
    // waiting.
    m_loop->postAfter(Seconds(timeoutSeconds), [finish] { finish(std::string("the page did not load in time")); });
    command("Page.navigate", {{"url", url}},
            [weak, navigation, finish](const nlohmann::json& result, const std::optional<std::string>& error) {
                if (error) {
                    finish(error);
                    return;
                }
                // A reply that succeeds can still carry a non-empty errorText, and that fails the
                // navigation.
                if (result.contains("errorText") && result["errorText"].is_string()
                    && !result["errorText"].get<std::string>().empty()) {
                    finish(result["errorText"].get<std::string>());
                    return;
                }
                auto p = weak.lock();
                if (!p || p->m_navigation != navigation)
                    return;
                // The load event can arrive before this reply, so loads seen while the loader was
                // still unknown are checked here.
                p->m_navigationLoader = result.value("loaderId", "");
                for (const auto& loaded : p->m_loadedLoaders)
                    if (loaded == p->m_navigationLoader) {
                        finish(std::nullopt);
                        return;
                    }
            });
}

void BrowserEngine::Page::event(const nlohmann::json& message)
{
    const std::string method = message.value("method", "");
    const auto& params = message.value("params", nlohmann::json::object());
    if (method == "Page.frameNavigated") {
        const auto& frame = params.value("frame", nlohmann::json::object());
        // Only the main frame, the one with no parentId, reports a navigation.
        if (!frame.contains("parentId") && m_events.navigated)
            m_events.navigated(frame.value("url", ""));
        return;
    }
    // Only the load of the main frame counts, and the code relies on the main frame's id being the
    // target id.
    if (method != "Page.lifecycleEvent" || params.value("name", "") != "load" || params.value("frameId", "") != m_targetId)
        return;
    const std::string loader = params.value("loaderId", "");
    if (m_navigationDone) {
        // Ours once its loader is known; a load that comes first is kept for the navigate reply.
        if (m_navigationLoader.empty())
            m_loadedLoaders.push_back(loader);
        else if (loader == m_navigationLoader)
            finishNavigation(std::nullopt);
        return;
    }
    // A load the page made itself (a form post); the blank page it was opened with is none.
    if (m_navigation > 0 && m_events.loaded)
        m_events.loaded();
}

void BrowserEngine::Page::evaluate(const std::string& script, Reply done)
{
    // returnByValue asks for the value itself rather than a reference to a remote object.
    command("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}},
            [done](const nlohmann::json& result, const std::optional<std::string>& error) {
                if (!done)
                    return;
                if (error) {
                    done(nullptr, error);
                    return;
                }
                // A thrown exception fails with its description when there is one, otherwise with
                // the details' text.
                if (result.contains("exceptionDetails")) {
                    const auto& details = result["exceptionDetails"];
                    std::string text = details.value("text", std::string("exception"));
                    if (details.contains("exception") && details["exception"].contains("description"))
                        text = details["exception"].value("description", text);
                    done(nullptr, text);
                    return;
                }
                // Both undefined and null succeed with a null result, strings, numbers and
                // booleans pass their value, and any other type, such as an object, fails.
                const auto& value = result.value("result", nlohmann::json::object());
                const std::string type = value.value("type", "");
                if (type == "undefined" || (type == "object" && value.value("subtype", "") == "null")) {
                    done(nullptr, std::nullopt);
                    return;
                }
                if (type == "string" || type == "number" || type == "boolean") {
                    done(value.value("value", nlohmann::json()), std::nullopt);
                    return;
                }
                done(nullptr, std::string("the script's result is of an unsupported type (" + type + ")"));
            });
}

void BrowserEngine::Page::screenshot(std::function<void(std::optional<std::string>)> done)
{
    command("Page.captureScreenshot", {{"format", "png"}}, [done](const nlohmann::json& result, const std::optional<std::string>& error) {
        if (!done)
            return;
        // An error or a reply without data gives nullopt; otherwise the data is passed on as it
        // came.
        if (error || !result.contains("data")) {
            done(std::nullopt);
            return;
        }
        done(result["data"].get<std::string>()); // base64
    });
}

} // namespace host::ui
