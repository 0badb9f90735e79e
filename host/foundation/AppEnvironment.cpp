/*
 * Holds the per-application environment: a container of directories under a home, a clock shared
 * with the main run loop, a resources directory, quiesce steps and singletons. One environment at
 * a time is installed globally through an atomic pointer. Shutdown runs the quiesce steps, then
 * releases the singletons newest first. ScopedAppEnvironment builds an environment, binds its main
 * loop to the calling thread and installs it, and undoes these in reverse when it is destroyed.
 */
#include "host/foundation/AppEnvironment.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace host {

namespace {
std::atomic<AppEnvironment*> g_current{nullptr};

std::filesystem::path defaultResourcesDir()
{
    // A non-empty environment variable wins over the build-time directory, which wins over a
    // resources folder under the working directory.
    if (const char* dir = std::getenv("INSPECTION_RESOURCES"); dir && *dir)
        return dir;
#ifdef INSPECTION_RESOURCES_DIR
    return INSPECTION_RESOURCES_DIR;
#else
    return std::filesystem::current_path() / "resources";
#endif
}

std::filesystem::path makeTempHome()
{
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("inspection-home-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        // create_directory answers false when the name already exists, so a clash just tries
        // another random name; after 100 failures this throws.
        if (std::filesystem::create_directory(candidate, ec))
            return candidate;
    }
    throw std::runtime_error("cannot create a temporary home directory");
}
} // namespace

AppContainer::AppContainer(std::filesystem::path home) : m_home(std::move(home)) {}

void AppContainer::create() const
{
    for (const auto& dir : {documents(), caches(), preferences(), tmp()})
        std::filesystem::create_directories(dir);
}

AppEnvironment::AppEnvironment(Options options)
    : m_container(options.home.empty() ? std::filesystem::current_path() / "home" : options.home),
      m_clock(options.clock ? options.clock : std::make_shared<SystemClock>()),
      m_mainLoop(std::make_unique<RunLoop>(m_clock, "main")),
      m_resourcesDir(options.resourcesDir.empty() ? defaultResourcesDir() : options.resourcesDir)
{
    // The directories are created in the constructor, so every path the container hands out
    // already exists.
    m_container.create();
}

AppEnvironment::~AppEnvironment()
{
    shutdown();
    // Clears the global only if it still points here, so another installed environment is left
    // alone.
    if (g_current.load() == this)
        g_current.store(nullptr);
}

void AppEnvironment::addQuiesceStep(std::function<void()> step)
{
    std::lock_guard lock(m_mutex);
    m_quiesceSteps.push_back({{}, false, std::move(step)});
}

void AppEnvironment::addQuiesceStep(std::weak_ptr<void> owner, std::function<void()> step)
{
    std::lock_guard lock(m_mutex);
    // Queues come and go (some per call): the steps of those gone are dropped as new ones come.
    std::erase_if(m_quiesceSteps, [](const QuiesceStep& s) { return s.owned && s.owner.expired(); });
    m_quiesceSteps.push_back({std::move(owner), true, std::move(step)});
}

void AppEnvironment::shutdown()
{
    // The exchange makes shutdown run only once, even though the destructor calls it again.
    if (m_shuttingDown.exchange(true))
        return;
    std::vector<QuiesceStep> steps;
    {
        std::lock_guard lock(m_mutex);
        steps.swap(m_quiesceSteps);
    }
    // The steps run outside the lock, so a step may call addQuiesceStep without deadlock; steps
    // added meanwhile are not run by this call.
    for (auto& s : steps)
        s.step();
    // Singletons go in reverse creation order: later ones may use earlier ones while they shut down.
    std::vector<std::shared_ptr<void>> order;
    {
        std::lock_guard lock(m_mutex);
        order.swap(m_order);
    }
    while (!order.empty()) {
        auto last = std::move(order.back());
        order.pop_back();
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_singletons.begin(); it != m_singletons.end(); ++it) {
                if (it->second == last) {
                    m_singletons.erase(it);
                    break;
                }
            }
        }
        // Each singleton is released outside the lock and after leaving the map, so its destructor
        // can take the mutex and will not find itself among the singletons.
        last.reset();
    }
}

AppEnvironment& AppEnvironment::current()
{
    auto* env = g_current.load();
    if (!env) {
        std::fputs("fatal: no AppEnvironment is installed\n", stderr);
        std::abort();
    }
    return *env;
}

AppEnvironment* AppEnvironment::currentOrNull() { return g_current.load(); }

AppEnvironment* AppEnvironment::install(AppEnvironment* env) { return g_current.exchange(env); }

ScopedAppEnvironment::ScopedAppEnvironment() : ScopedAppEnvironment(Options{}) {}

ScopedAppEnvironment::ScopedAppEnvironment(Options options)
{
    std::filesystem::path home = options.home;
    if (home.empty()) {
        m_tempHome = makeTempHome();
        home = m_tempHome;
    }
    AppEnvironment::Options envOptions;
    envOptions.home = home;
    envOptions.resourcesDir = options.resourcesDir;
    if (options.manualClock)
        envOptions.clock = std::make_shared<ManualClock>();
    m_env = std::make_unique<AppEnvironment>(envOptions);
    m_previousLoop = RunLoop::current();
    m_env->mainLoop().bindToCurrentThread();
    m_previous = AppEnvironment::install(m_env.get());
}

ScopedAppEnvironment::~ScopedAppEnvironment()
{
    // Destroy the environment while it is still installed: singletons may reach it as they go.
    m_env.reset();
    AppEnvironment::install(m_previous);
    if (m_previousLoop)
        m_previousLoop->bindToCurrentThread();
    if (!m_tempHome.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_tempHome, ec);
    }
}

ManualClock& ScopedAppEnvironment::clock()
{
    auto* manual = dynamic_cast<ManualClock*>(&m_env->clock());
    if (!manual)
        throw std::logic_error("this environment runs on the system clock");
    return *manual;
}

} // namespace host
