// The log viewer on a full log file (5 MB, the log manager's limit per file): a search against ICU's
// own find-all over the same UTF-16 text, and one step to the next match (the old highlight off, the
// new one on, scrolled into view and laid out) against laying out one screenful of the log with pango.
// The search should stay within 1.5 times ICU's time, the step within 3 times the screenful.
#include "app/telemetry/ZQLogViewController.h"
#include "host/foundation/AppEnvironment.h"
#include "host/foundation/Regex.h"
#include "host/graphics/TextLayout.h"
#include "host/ui/LargeTextView.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"
#include "host/ui/TextField.h"
#include "host/ui/Window.h"

#include <benchmark/benchmark.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kLogBytes = 5 * 1024 * 1024;

std::string fullLog()
{
    std::string text;
    text.reserve(kLogBytes + 200);
    for (int i = 0; text.size() < kLogBytes; ++i)
        text += "2026-12-14 10:" + std::to_string(10 + i % 50) + ":00.000 [INFO] [VeltraBaseApi.cpp:88 finish] request " +
                std::to_string(i) + (i % 97 == 0 ? " WIFI verdict 1 stored" : " answered 200 in 35 ms") + "\n";
    return text;
}

struct Viewer {
    host::ScopedAppEnvironment env;
    std::shared_ptr<host::ui::Window> window;
    std::shared_ptr<host::ui::NavigationController> nav;
    std::shared_ptr<ZQLogViewController> viewer;

    Viewer()
    {
        const auto path = env.container().documents() / "bench.log";
        std::ofstream(path, std::ios::binary) << fullLog();
        viewer = ZQLogViewController::initWithFilepath(path);
        nav = std::make_shared<host::ui::NavigationController>(viewer);
        window = host::ui::Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
};

// ICU alone: the matcher over the same UTF-16 text, every match's range read.
void BM_IcuFindAll(benchmark::State& state)
{
    Viewer v;
    const auto& text = v.viewer->logTextView()->utf16Text();
    const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(u"WIFI", 0, where, status));
    std::size_t found = 0;
    for (auto _ : state) {
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
        found = 0;
        while (matcher->find(status)) {
            benchmark::DoNotOptimize(matcher->start(status));
            ++found;
        }
    }
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_IcuFindAll)->Unit(benchmark::kMillisecond);

// The viewer's search: compile, find all under the time limit, keep the ranges.
void BM_ViewerSearch(benchmark::State& state)
{
    Viewer v;
    for (auto _ : state)
        benchmark::DoNotOptimize(v.viewer->substringRange("WIFI"));
}
BENCHMARK(BM_ViewerSearch)->Unit(benchmark::kMillisecond);

// One screenful of the log laid out with pango: as many lines as the screen holds, at the viewer's font.
void BM_ScreenfulLayout(benchmark::State& state)
{
    Viewer v;
    auto& view = *v.viewer->logTextView();
    const double lines = view.bounds().height() / host::ui::TextLayout::lineHeight(view.font());
    const auto& text = view.text();
    std::string screenful;
    std::size_t at = text.size() / 2;
    for (int i = 0; i < static_cast<int>(lines) + 1; ++i) {
        const auto end = text.find('\n', at);
        screenful += text.substr(at, end - at + 1);
        at = end + 1;
    }
    host::ui::TextLayout::Options options;
    options.defaultFont = view.font();
    options.maxWidth = view.bounds().width() - view.textContainerInset().horizontal();
    options.lineBreakMode = host::ui::LineBreakMode::WordWrapping;
    for (auto _ : state)
        benchmark::DoNotOptimize(host::ui::TextLayout::size(host::ui::AttributedString(screenful), options));
}
BENCHMARK(BM_ScreenfulLayout)->Unit(benchmark::kMillisecond);

// A step to the next match: unhighlight, highlight, scroll, and the layout of what then shows.
void BM_NextStep(benchmark::State& state)
{
    Viewer v;
    v.viewer->searchTextField()->setText("WIFI");
    v.viewer->searchAction();
    for (auto _ : state) {
        v.viewer->nextResult();
        v.window->layoutIfNeeded();
    }
    state.counters["matches"] = static_cast<double>(v.viewer->rangeArray().size());
}
BENCHMARK(BM_NextStep)->Unit(benchmark::kMillisecond);

} // namespace
