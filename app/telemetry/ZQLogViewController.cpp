/*
 * Shows one log file as it was read when the view loaded, in a large text view with a search bar
 * at the foot. viewDidLoad builds the views through loadInterface, fills in the text and wires the
 * tap and the "清空" item. viewDidLayoutSubviews sets every frame, and placeSearchBar places the bar
 * from m_bottomConstant. A search fills m_rangeArray, and m_currentIndex marks the highlighted
 * match. step moves that index with wrap-around, flashing a short cycle image, and
 * hightLightkeyWordsOfRange moves the highlight. Clearing asks first, then empties the view, calls
 * the manager's clearLog and pops the screen.
 */
#include "app/telemetry/ZQLogViewController.h"

#include "app/telemetry/ZQLogManager.h"
#include "host/foundation/DispatchQueue.h"
#include "host/foundation/FileManager.h"
#include "host/foundation/Log.h"
#include "host/foundation/Regex.h"
#include "host/foundation/TextEncoding.h"
#include "host/graphics/Color.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/AlertController.h"
#include "host/ui/BarButtonItem.h"
#include "host/ui/Button.h"
#include "host/ui/HUD.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/LargeTextView.h"
#include "host/ui/NavigationBar.h"
#include "host/ui/NavigationController.h"
#include "host/ui/TapGestureRecognizer.h"
#include "host/ui/TextField.h"

#include <fmt/format.h>

using namespace host::ui;

namespace {

// There are two 36-point rows, at y 10 and 54, so the second row ends at 90 inside the 100-point
// bar.
constexpr double kBarHeight = 100;

Color hex(std::uint32_t rgb) { return Color::fromRgb(rgb); }

} // namespace

ZQLogViewController::ZQLogViewController(std::filesystem::path path) : m_path(std::move(path))
{
    setClassName("ZQLogViewController");
}

std::shared_ptr<ZQLogViewController> ZQLogViewController::initWithFilepath(std::filesystem::path path)
{
    return std::make_shared<ZQLogViewController>(std::move(path));
}

void ZQLogViewController::viewDidLoad()
{
    // The interface is built before the text is set, so m_logTextView exists by then.
    ViewController::viewDidLoad();
    loadInterface();

    // The bytes as UTF-8, each ill-formed sequence repaired to U+FFFD: one stray byte must not hide a
    // whole log. A file that cannot be read shows nothing.
    std::string text;
    // An empty path, which the manager gives when it has no file sink, leaves the view empty.
    if (!m_path.empty()) {
        if (auto bytes = host::FileManager::readString(m_path))
            text = host::TextEncoding::isValidUtf8(*bytes) ? std::move(*bytes) : host::TextEncoding::decodeUtf8Repairing(*bytes);
        else
            LOG_WARN("the log file cannot be read");
    }
    m_logTextView->setText(std::move(text));
    m_logTextView->setTextColor(Color::white());

    // The closures are owned by this controller's own views and bar item, so they hold it weakly;
    // a strong capture would keep the screen alive in a cycle.
    std::weak_ptr<ZQLogViewController> weak = sharedAs<ZQLogViewController>();
    m_logTextView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->showOperationView();
    }));

    // Previous and next stay hidden until a search finds a match.
    m_lastBtn->setHidden(true);
    m_nextBtn->setHidden(true);
    navigationItem().rightBarButtonItem = BarButtonItem::withTitle("清空", [weak](BarButtonItem&) {
        if (auto self = weak.lock())
            self->clearLog();
    });
}

void ZQLogViewController::loadInterface()
{
    auto& root = *view();
    root.setBackgroundColor(hex(0x1E1E1E));

    // Frames are not set here; viewDidLayoutSubviews sets them on each layout.
    m_logTextView = std::make_shared<LargeTextView>();
    m_logTextView->setBackgroundColor(hex(0x1E1E1E));
    m_logTextView->setFont(Font::system(13));
    m_logTextView->setAccessibilityIdentifier("logTextView");
    root.addSubview(m_logTextView);

    m_searchBar = std::make_shared<View>();
    m_searchBar->setBackgroundColor(hex(0xF2F2F2));
    m_searchBar->setAccessibilityIdentifier("logSearchBar");
    root.addSubview(m_searchBar);

    m_searchTextField = std::make_shared<TextField>();
    m_searchTextField->setPlaceholder("关键字");
    m_searchTextField->setBorderStyle(TextBorderStyle::RoundedRect);
    m_searchTextField->setBackgroundColor(Color::white());
    m_searchTextField->setAccessibilityIdentifier("logSearchField");
    m_searchBar->addSubview(m_searchTextField);

    std::weak_ptr<ZQLogViewController> weak = sharedAs<ZQLogViewController>();
    // The helper captures by reference only while loadInterface runs. Each button's action calls
    // the given member function through the weak pointer, so it does nothing after the screen is
    // gone.
    auto button = [&](const std::string& title, const char* id, void (ZQLogViewController::*action)()) {
        auto b = std::make_shared<Button>(ButtonType::System);
        b->setTitle(title, ControlStates::Normal);
        b->setAccessibilityIdentifier(id);
        b->addTarget(ControlEvent::TouchUpInside, [weak, action](Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        });
        m_searchBar->addSubview(b);
        return b;
    };
    m_searchBtn = button("搜索", "logSearch", &ZQLogViewController::searchAction);
    m_lastBtn = button("上一个", "logLast", &ZQLogViewController::lastResult);
    m_nextBtn = button("下一个", "logNext", &ZQLogViewController::nextResult);

    m_currentSelectedStatus = Label::create();
    m_currentSelectedStatus->setFont(Font::system(14));
    m_currentSelectedStatus->setTextColor(hex(0x333333));
    m_currentSelectedStatus->setAccessibilityIdentifier("logMatchPosition");
    m_searchBar->addSubview(m_currentSelectedStatus);
}

void ZQLogViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // Nothing goes under the bars: the text starts below the navigation bar.
    double top = 0;
    // The text starts at the navigation bar's bottom edge when the bar is shown, and never above
    // 0.
    if (auto* nav = navigationController(); nav && !nav->isNavigationBarHidden())
        top = std::max(0.0, nav->navigationBar().frame().maxY());
    const Rect b = view()->bounds();
    m_logTextView->setFrame({0, top, b.width(), b.height() - top});
    placeSearchBar();
    const double w = b.width();
    // For w = 375 the field spans 12–287 and Search 295–363. On the second row, previous spans
    // 205–281 and next 287–363, with the position label at the left.
    m_searchTextField->setFrame({12, 10, w - 100, 36});
    m_searchBtn->setFrame({w - 80, 10, 68, 36});
    m_currentSelectedStatus->setFrame({12, 54, 120, 36});
    m_lastBtn->setFrame({w - 170, 54, 76, 36});
    m_nextBtn->setFrame({w - 88, 54, 76, 36});
}

void ZQLogViewController::placeSearchBar()
{
    const Rect b = view()->bounds();
    // Constant 0: the bar at the foot of the screen; -128: below it, out of sight.
    m_searchBar->setFrame({0, b.height() - kBarHeight - m_bottomConstant, b.width(), kBarHeight});
}

void ZQLogViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) {
        nav->setNavigationBarHidden(false);
        // The bar is shown and tinted for this screen; viewWillDisappear hides it again.
        nav->navigationBar().setBarTintColor(Color::parseHex("#aabb99"));
    }
    // Layout is forced first so the text view has its frame before it scrolls.
    view()->layoutIfNeeded();
    // The newest lines first.
    if (m_logTextView->length() > 0)
        m_logTextView->scrollRangeToVisible({m_logTextView->length() - 1, 1});
}

void ZQLogViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // The bar is hidden whenever this screen leaves, whatever its state was before viewWillAppear.
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
}

std::vector<host::TextRange> ZQLogViewController::substringRange(const std::string& keyword)
{
    auto regex = host::Regex::compile(keyword);
    // A pattern that does not compile finds nothing, just as no match does.
    if (!regex.ok())
        return {};
    // A match of no text is nothing to show, and a pattern that matches almost everywhere must not
    // make millions of ranges: empty matches are passed over and the first kMaxSearchRanges kept.
    auto ranges = regex.value().matchRanges(m_logTextView->utf16Text(), kSearchTimeLimit, true, kMaxSearchRanges);
    if (!ranges.ok()) {
        LOG_WARN("log search stopped: {}", ranges.error().reason);
        return {};
    }
    // Reaching the cap exactly means later matches may have been cut off.
    if (ranges.value().size() == kMaxSearchRanges)
        LOG_INFO("log search: the first {} matches are kept", kMaxSearchRanges);
    return std::move(ranges.value());
}

void ZQLogViewController::searchAction()
{
    const std::string keyword = m_searchTextField->text();
    // An empty keyword leaves the previous results and highlight as they are.
    if (keyword.empty())
        return;
    // The previous search's highlight goes with it.
    if (!m_rangeArray.empty() && m_currentIndex >= 0 && static_cast<std::size_t>(m_currentIndex) < m_rangeArray.size())
        hightLightkeyWordsOfRange(std::nullopt, m_rangeArray[static_cast<std::size_t>(m_currentIndex)], std::nullopt,
                                  std::nullopt);
    // The new results replace the old ones even when empty, so previous and next act on nothing
    // until the next search.
    m_rangeArray = substringRange(keyword);
    if (m_rangeArray.empty()) {
        HUD::setMaximumDismissTimeInterval(1.5);
        HUD::showErrorWithStatus("未找到");
        m_lastBtn->setHidden(true);
        m_nextBtn->setHidden(true);
        return;
    }
    m_lastBtn->setHidden(false);
    m_nextBtn->setHidden(false);
    // The first match is selected and the label reads "1/N".
    m_currentIndex = 0;
    m_currentSelectedStatus->setText(fmt::format("1/{}", m_rangeArray.size()));
    hightLightkeyWordsOfRange(m_rangeArray.front(), std::nullopt, std::nullopt, std::nullopt);
}

void ZQLogViewController::nextResult() { step(true); }

void ZQLogViewController::lastResult() { step(false); }

void ZQLogViewController::step(bool forward)
{
    if (m_rangeArray.empty())
        return;
    const auto count = static_cast<std::int64_t>(m_rangeArray.size());
    // The clamp keeps a stale index from reading outside the array; this range loses its highlight
    // below.
    const auto previous = m_rangeArray[static_cast<std::size_t>(std::clamp<std::int64_t>(m_currentIndex, 0, count - 1))];
    if (forward) {
        // Forward from the last match wraps: with 3 matches, index 2 becomes 3, is reset to 0 and
        // shows the cycle image.
        if (++m_currentIndex >= count) {
            m_currentIndex = 0;
            showCycleView();
        }
    } else {
        // The post-decrement compares the old index, so backward from index 0 wraps to count - 1
        // (2 of 3), which also shows the cycle image.
        if (m_currentIndex-- <= 0) {
            m_currentIndex = count - 1;
            showCycleView();
        }
    }
    // The label is 1-based: index 0 of 3 reads "1/3".
    m_currentSelectedStatus->setText(fmt::format("{}/{}", m_currentIndex + 1, count));
    hightLightkeyWordsOfRange(m_rangeArray[static_cast<std::size_t>(m_currentIndex)], previous, std::nullopt,
                              std::nullopt);
}

void ZQLogViewController::hightLightkeyWordsOfRange(std::optional<host::TextRange> range,
                                                     std::optional<host::TextRange> lastRange,
                                                     const std::optional<Color>& color, const std::optional<Font>& font)
{
    // The old range is cleared before the new one is styled. With one match the two are the same
    // range, so it is cleared and then styled again, and the highlight stays.
    if (lastRange)
        m_logTextView->removeAttributes(*lastRange);
    if (range) {
        host::ui::TextAttributes highlight;
        highlight.foregroundColor = color.value_or(Color::red());
        // The default highlight is bold 17 over the 13-point body text, so the match stands out in
        // size as well.
        highlight.font = font.value_or(Font::boldSystem(17));
        highlight.backgroundColor = Color::yellow();
        m_logTextView->addAttributes(*range, highlight);
        m_logTextView->scrollRangeToVisible(*range);
    }
}

void ZQLogViewController::showCycleView()
{
    // Only one image shows at a time; a second wrap within the second neither adds another nor
    // restarts its timer.
    if (m_cycleView)
        return;
    m_cycleView = std::make_shared<ImageView>(imageNamed("xunhuan"));
    m_cycleView->setBackgroundColor(Color::white());
    m_cycleView->layer()->setCornerRadius(5);
    m_cycleView->setClipsToBounds(true);
    m_cycleView->setAccessibilityIdentifier("logCycle");
    const Rect b = view()->bounds();
    // The 50 by 50 image is centred across and sits 88 points above the vertical centre.
    m_cycleView->setFrame({b.width() / 2 - 25, b.height() / 2 - 88 - 25, 50, 50});
    view()->addSubview(m_cycleView);
    hiddenCycleView();
}

void ZQLogViewController::hiddenCycleView()
{
    std::weak_ptr<ZQLogViewController> weak = sharedAs<ZQLogViewController>();
    // The image is taken down after one second. The weak pointer lets a closed screen go, and the
    // reset lets the next wrap show it again.
    host::DispatchQueue::main().after(host::Seconds(1.0), [weak] {
        auto self = weak.lock();
        if (!self || !self->m_cycleView)
            return;
        self->m_cycleView->removeFromSuperview();
        self->m_cycleView.reset();
    });
}

void ZQLogViewController::showOperationView()
{
    // The constant switches between 0 and kBarHidden, which are the only values it takes.
    m_bottomConstant = m_bottomConstant == 0 ? kBarHidden : 0;
    std::weak_ptr<ZQLogViewController> weak = sharedAs<ZQLogViewController>();
    // The frame change inside the block is animated over half a second.
    View::animate(0.5, [weak] {
        if (auto self = weak.lock())
            self->placeSearchBar();
    });
}

void ZQLogViewController::clearLog()
{
    auto alert = AlertController::create("清空日志", "确定要清空日志吗，请谨慎选择");
    alert->addAction(AlertAction::create("取消", AlertActionStyle::Cancel));
    std::weak_ptr<ZQLogViewController> weak = sharedAs<ZQLogViewController>();
    alert->addAction(AlertAction::create("确认", AlertActionStyle::Default, [weak](AlertAction&) {
        auto self = weak.lock();
        if (!self)
            return;
        // The text and matches are cleared before the log files are changed, so no stale highlight
        // points into the emptied text.
        self->m_logTextView->setText("");
        self->m_rangeArray.clear();
        // The manager's clearLog also removes the console sink for the rest of the run.
        ZQLogManager::sharedManager().clearLog();
        if (auto* nav = self->navigationController())
            nav->popViewController(true);
    }));
    presentViewController(alert, true);
}
