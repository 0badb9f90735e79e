#pragma once
// The run as the terminal shows it: the screens met, one line per test item as its result is
// stored, the report number with its QR code, and the exit status. It drives the main run loop with
// a tick that lets the operator act and looks at the stored results.
#include "Operator.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {
class RunLoop;
namespace ui {
class NavigationController;
}
} // namespace host

namespace inspection {

inline constexpr std::string_view kCertifyControllerClassName = "ZQCertifyController";

class Progress {
public:
    struct Settings {
        std::string until = "report";
        std::filesystem::path screensDir;
        std::filesystem::path reportPicture;
        std::chrono::duration<double> realTimeLimit{900};
    };

    Progress(Settings settings, Operator& person, std::ostream& out);

    // Runs the application until the goal, a dead end or the time limit; the exit status.
    int run(host::RunLoop& loop);

    // The application asked to end the process with status: the run ends with it.
    void applicationEnded(int status);

    // A signal (SIGINT, SIGTERM) asks the run to end: at the next tick it says so, prints the summary
    // and ends with 128 + the signal's number, and the application's servers stop as at any end. Safe
    // to call from a signal handler.
    static void requestStop(int signal);

    // The QR code of text in block characters, two module rows per line.
    static std::string terminalQr(const std::string& text);

    // How many actions in a row may change nothing before the run gives up on the operator.
    static constexpr int kFruitlessActionLimit = 5;
    // How long (the phone's time) nothing may change while the operator has nothing to do.
    static constexpr double kIdleLimit = 600;

    // What a person sees and what the run has stored: the screens, the alert, the overlay, every
    // visible text and each item's stored result. Equal before two actions: the first changed nothing.
    static std::string screenState();

    // Each item's key with the process CPU time from the item before (or the start of the check) to
    // its stored result, in the order the results came.
    const std::vector<std::pair<std::string, double>>& itemCpuSeconds() const { return m_itemCpuSeconds; }
    // This process's CPU time so far, user and system.
    static double processCpuSeconds();

private:
    void tick();
    void watchScreens();
    // The navigation stacks on screen tell the watcher of every screen they bring to the front, so one
    // that comes and goes between two ticks (a station's verdict can follow its start within
    // milliseconds) is named all the same.
    void followNavigation();
    void watchHome();
    // Where a station fetches the phone's files, once the file server listens (station channels only).
    void watchFileServer();
    void watchItems();
    bool watchReport();
    // --until certify: after the report, the certify screen as settings opens it.
    void openCertify();
    bool watchCertify();
    // Counts actions that changed nothing; false once the run has been stopped for them.
    bool judgeAction(const std::string& action, const std::string& stateBefore);
    void finish(int status);
    // Once, when the report is shown or the run ends: each item with its result and who decided it
    // (the test, the operator or the station), then the run's wall and CPU time so far.
    void printSummary();

    Settings m_settings;
    Operator& m_operator;
    std::ostream& m_out;
    host::RunLoop* m_loop = nullptr;
    int m_status = -1;
    std::chrono::steady_clock::time_point m_started;

    const void* m_lastTop = nullptr;
    std::string m_lastTopName;
    // Screens the navigation stacks brought to the front since the last tick, by name; shared with the
    // stacks' callbacks, which may outlive the watcher.
    std::shared_ptr<std::vector<std::string>> m_shownSinceTick = std::make_shared<std::vector<std::string>>();
    std::vector<std::weak_ptr<host::ui::NavigationController>> m_followed;
    double m_captureAt = -1;
    int m_screenCount = 0;

    bool m_itemsAnnounced = false;
    std::vector<std::string> m_itemKeys;
    std::set<std::string> m_reported;
    double m_homeTapAt = -1;
    double m_deadEndSince = -1;
    bool m_reportShown = false;
    bool m_certifyOpened = false;
    bool m_homeNamed = false;
    bool m_fileServerShown = false;
    bool m_summaryPrinted = false;
    // When a HUD was first seen over the report screen; how long its picture waits for that HUD to go
    // (counted from the HUD, not from the screen: one that comes late must not be in the picture).
    double m_reportHudSeenAt = -1;
    static constexpr double kReportHudWait = 5;
    std::vector<std::pair<std::string, double>> m_itemCpuSeconds;
    double m_lastItemCpu = 0;

    std::string m_lastState;
    double m_lastChangeAt = -1;
    std::string m_stateBeforeLastAction;
    int m_fruitlessActions = 0;
};

} // namespace inspection
