#pragma once
// The application's run as a program: the arguments of inspection-app, its terminal lines to out
// and its errors to err. inspection-app's main calls it; the benchmark runs it in process.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace inspection {

struct RunStats {
    // Each item's key with the process CPU time spent from the item before to its result.
    std::vector<std::pair<std::string, double>> itemCpuSeconds;
};

// The exit status as inspection-app's (see its usage).
int runInspectionApp(int argc, char** argv, std::ostream& out, std::ostream& err, RunStats* stats = nullptr);

} // namespace inspection
