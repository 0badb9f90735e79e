#pragma once
// The real browser behind the web views that need real pages and scripts: headless Chromium
// (Debian's chromium-headless-shell), started once per process on first use and driven over the
// DevTools protocol on a pipe (NUL-separated JSON messages on the child's fds 3 and 4). Each web
// view gets a page target of its own. Pages reach loopback only: every host name resolves to
// 127.0.0.1, no proxy, no background traffic of the browser's own.
//
// Replies and page events are handed to the run loop of the web view's environment, each pending
// command holding that loop's external work, so a loop on a ManualClock waits for the browser.
// Without the browser installed shared() is null (logged once) and the web views stay record-only.
#include "host/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <atomic>
#include <map>
#include <optional>
#include <vector>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace host::ui {

class BrowserEngine {
public:
    // What a page tells its owner, on the owner's run loop.
    struct PageEvents {
        std::function<void()> loaded;                       // the main frame's load event
        std::function<void(const std::string& url)> navigated; // the main frame's new address
    };
    class Page;
    using Reply = std::function<void(const nlohmann::json& result, const std::optional<std::string>& error)>;

    // The process's engine, started on first use; null when the browser cannot run.
    static BrowserEngine* shared();
    ~BrowserEngine();

    // A new page target; events go to the current environment's main loop until the page closes.
    std::shared_ptr<Page> openPage(PageEvents events);

    // A command of the protocol (on a page's session when one is given).
    void send(const std::string& method, nlohmann::json params, const std::string& sessionId, RunLoop* loop,
              std::shared_ptr<std::atomic<bool>> alive, Reply reply);

private:
    BrowserEngine() = default;
    bool start();
    void readLoop();
    void dispatch(const nlohmann::json& message);

    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    int m_pid = -1;
    std::string m_profileDir;
    std::thread m_reader;
    std::mutex m_mutex;
    struct Pending {
        RunLoop* loop = nullptr;
        RunLoop::ExternalWork work;
        std::shared_ptr<std::atomic<bool>> alive;
        Reply reply;
    };
    std::map<long long, Pending> m_pending;
    struct Session {
        std::weak_ptr<Page> page;
        RunLoop* loop = nullptr;
        std::shared_ptr<std::atomic<bool>> alive;
        // Held while the page loads (a form post loads without a command of ours).
        RunLoop::ExternalWork loading;
    };
    std::map<std::string, Session> m_sessions;
    long long m_nextId = 1;
    friend class Page;
};

class BrowserEngine::Page : public std::enable_shared_from_this<Page> {
public:
    ~Page();
    // Loads an address: done(nullopt) at the load event, done(error) when it cannot be reached or
    // the time runs out.
    void navigate(const std::string& url, double timeoutSeconds, std::function<void(std::optional<std::string>)> done);
    // Runs a script: texts, numbers, booleans, null for undefined; an error with the message for an
    // exception, a syntax error or an object result.
    void evaluate(const std::string& script, Reply done);
    // A PNG of the page's viewport.
    void screenshot(std::function<void(std::optional<std::string> png)> done);

private:
    friend class BrowserEngine;
    Page(BrowserEngine& engine, PageEvents events, RunLoop* loop) : m_engine(engine), m_events(std::move(events)), m_loop(loop) {}
    void command(const std::string& method, nlohmann::json params, Reply reply);
    void event(const nlohmann::json& message);
    void finishNavigation(std::optional<std::string> error);

    BrowserEngine& m_engine;
    PageEvents m_events;
    RunLoop* m_loop;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::string m_targetId;
    std::string m_sessionId;
    bool m_enabled = false;
    std::vector<std::function<void()>> m_waiting; // commands sent once the session exists
    std::function<void(std::optional<std::string>)> m_navigationDone;
    std::uint64_t m_navigation = 0;
    RunLoop::ExternalWork m_navigationWork;
    // The loader of our navigation (from its reply), and loads heard before the reply came.
    std::string m_navigationLoader;
    std::vector<std::string> m_loadedLoaders;
};

} // namespace host::ui
