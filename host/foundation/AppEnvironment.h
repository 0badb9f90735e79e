#pragma once
// The process's environment: the app container, the clock, the main run loop and every singleton of
// the application, owned in creation order and destroyed in reverse order. Tests install a fresh one
// on a temporary directory with ScopedAppEnvironment.
#include "host/foundation/Clock.h"
#include "host/foundation/RunLoop.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace host {

// The application's sandbox: Documents/, Library/Caches, Library/Preferences and tmp/ under a home.
class AppContainer {
public:
    AppContainer() = default;
    explicit AppContainer(std::filesystem::path home);

    const std::filesystem::path& home() const { return m_home; }
    std::filesystem::path documents() const { return m_home / "Documents"; }
    std::filesystem::path library() const { return m_home / "Library"; }
    std::filesystem::path caches() const { return m_home / "Library" / "Caches"; }
    std::filesystem::path preferences() const { return m_home / "Library" / "Preferences"; }
    std::filesystem::path tmp() const { return m_home / "tmp"; }

    // Creates the four directories (idempotent).
    void create() const;

private:
    std::filesystem::path m_home;
};

class AppEnvironment {
public:
    struct Options {
        std::filesystem::path home;            // the container's home directory
        std::shared_ptr<Clock> clock;          // SystemClock when null
        std::filesystem::path resourcesDir;    // the bundle; the build's resources/ when empty
        std::string bundleIdentifier;          // read from the bundle when empty
    };

    explicit AppEnvironment(Options options);
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // The installed environment; aborts with a message when none is installed.
    static AppEnvironment& current();
    static AppEnvironment* currentOrNull();
    // Installs env (may be null) and returns the previous one.
    static AppEnvironment* install(AppEnvironment* env);

    // Ends the environment while it is still installed: first the work on its queues (a task still
    // running may reach any singleton, and must find the environment whole), then every singleton in
    // reverse creation order. The destructor does this when it was not done; call it before
    // uninstalling the environment. Idempotent.
    void shutdown();
    bool isShuttingDown() const { return m_shuttingDown.load(); }
    // A step that stops work of this environment still in progress, run first by shutdown() (the
    // global queue and every serial queue register their stop; an object that holds itself until an
    // answer that may never come registers its release). A step with an owner is dropped once the
    // owner is gone.
    void addQuiesceStep(std::function<void()> step);
    void addQuiesceStep(std::weak_ptr<void> owner, std::function<void()> step);

    const AppContainer& container() const { return m_container; }
    Clock& clock() const { return *m_clock; }
    const std::shared_ptr<Clock>& clockPtr() const { return m_clock; }
    RunLoop& mainLoop() { return *m_mainLoop; }
    const std::filesystem::path& resourcesDir() const { return m_resourcesDir; }

    // The one instance of T in this environment, created on first use by factory (or, when T can be
    // built from an AppEnvironment& or by default, by its constructor).
    template <class T, class Factory>
    T& singleton(Factory&& factory)
    {
        std::unique_lock lock(m_mutex);
        auto it = m_singletons.find(std::type_index(typeid(T)));
        if (it != m_singletons.end())
            return *static_cast<T*>(it->second.get());
        // Creation may ask for other singletons: do it without the lock, then keep the first stored.
        lock.unlock();
        std::shared_ptr<T> created = factory();
        lock.lock();
        auto [pos, inserted] = m_singletons.emplace(std::type_index(typeid(T)), created);
        if (inserted)
            m_order.push_back(created);
        return *static_cast<T*>(pos->second.get());
    }

    template <class T>
    T& singleton()
    {
        return singleton<T>([this] {
            if constexpr (std::is_constructible_v<T, AppEnvironment&>)
                return std::make_shared<T>(*this);
            else
                return std::make_shared<T>();
        });
    }

    // Shared ownership of a singleton (for objects handed to other threads or weak references).
    template <class T>
    std::shared_ptr<T> singletonPtr()
    {
        singleton<T>();
        std::lock_guard lock(m_mutex);
        return std::static_pointer_cast<T>(m_singletons.at(std::type_index(typeid(T))));
    }

    // Drops a singleton so that the next use creates a fresh one (the application's resets).
    template <class T>
    void resetSingleton()
    {
        std::shared_ptr<void> dropped;
        std::lock_guard lock(m_mutex);
        auto it = m_singletons.find(std::type_index(typeid(T)));
        if (it == m_singletons.end())
            return;
        dropped = it->second;
        m_singletons.erase(it);
        std::erase(m_order, dropped);
    }

private:
    AppContainer m_container;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<RunLoop> m_mainLoop;
    std::filesystem::path m_resourcesDir;
    std::mutex m_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_singletons;
    std::vector<std::shared_ptr<void>> m_order;
    struct QuiesceStep {
        std::weak_ptr<void> owner;
        bool owned = false;
        std::function<void()> step;
    };
    std::vector<QuiesceStep> m_quiesceSteps;
    std::atomic<bool> m_shuttingDown{false};
};

// A fresh environment for a test (or a tool): a temporary home, a ManualClock, a main loop bound to
// the calling thread. Restores the previous environment and removes the temporary home on destruction.
class ScopedAppEnvironment {
public:
    struct Options {
        std::filesystem::path home;          // a new temporary directory when empty (removed afterwards)
        bool manualClock = true;
        std::filesystem::path resourcesDir;
    };
    ScopedAppEnvironment();
    explicit ScopedAppEnvironment(Options options);
    ~ScopedAppEnvironment();
    ScopedAppEnvironment(const ScopedAppEnvironment&) = delete;
    ScopedAppEnvironment& operator=(const ScopedAppEnvironment&) = delete;

    AppEnvironment& env() { return *m_env; }
    RunLoop& loop() { return m_env->mainLoop(); }
    // The ManualClock (throws when the environment runs on the system clock).
    ManualClock& clock();
    const AppContainer& container() const { return m_env->container(); }

    void runUntilIdle() { loop().runUntilIdle(); }
    void advance(Seconds delta) { loop().advance(delta); }
    bool runUntil(const std::function<bool()>& pred, Seconds timeout = Seconds(10))
    {
        return loop().runUntil(pred, timeout);
    }

private:
    std::unique_ptr<AppEnvironment> m_env;
    AppEnvironment* m_previous = nullptr;
    RunLoop* m_previousLoop = nullptr;
    std::filesystem::path m_tempHome;
};

} // namespace host
