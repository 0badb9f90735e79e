/*
 * Draws and tracks the touch grid. layoutSubviews cuts the view into cells, keeping five full rows
 * plus the left, middle and right columns. Touches, moves and the pan gesture mark every cell they
 * land in. The first time every cell is marked, markPoint stops the countdown and reports
 * kAllTouched after kPassReportDelay. The "异常" button or the end of the countdown reports kFailed.
 * sendOutcome carries each outcome, setting outcome() before calling the target's action. setupUI
 * must run before layout places the labels, and a station block is used up by the next layout.
 */
#include "app/manualtests/VrkSignatureView.h"

#include "app/core/SystemSettings.h"
#include "app/core/Util.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/device/Handset.h"
#include "host/foundation/DispatchQueue.h"
#include "host/graphics/GraphicsContext.h"
#include "host/ui/Screen.h"
#include "host/ui/Touch.h"

#include <charconv>
#include <cmath>
#include <cstdio>

using namespace host::ui;

namespace {

// Any idiom other than phone counts here, and such devices get a 30-second countdown instead of
// 20.
bool isPad() { return Screen::main().idiom() != UserInterfaceIdiom::Phone; }

std::string twoDigits(std::int64_t value)
{
    char text[24];
    // A precision of 2 on an integer pads with zeros to at least two digits: 5 gives "05" and 12
    // gives "12".
    std::snprintf(text, sizeof text, "%.2ld", static_cast<long>(value));
    return text;
}

} // namespace

VrkSignatureView::VrkSignatureView() = default;

VrkSignatureView::~VrkSignatureView()
{
    if (m_timer)
        m_timer->invalidate();
}

EdgeInsets VrkSignatureView::gridInsets()
{
    const auto insets = Screen::main().safeAreaInsets();
    // The safe area is used only from system major version 11 and only when it has a bottom inset;
    // then all four insets come back, e.g. top 44 and bottom 34. In every other case all insets
    // are zero.
    if (SystemSettings::systemMajorVersion() >= 11 && insets.bottom > 0)
        return insets;
    return EdgeInsets{0, 0, 0, 0};
}

void VrkSignatureView::setupUI()
{
    m_blockDefaultWidth = kBlockSize;
    // Clears the report flag, so the next completed grid is reported again.
    m_hasReport = false;
    setBackgroundColor(Color(0.969, 0.969, 0.969, 1));
    // One finger at a time; touchesBegan and touchesMoved read only the first touch in any case.
    setMultipleTouchEnabled(false);

    m_failedBtn = OutlineButton::initOutlineButton(hexColor("FF6B6B"), hexColor("FF6B6B"));
    m_failedBtn->setTouchDownBorderColor(hexColor("FD5151"));
    ButtonCategory::setUpperTitle(*m_failedBtn, ZQLocalized("异常"));
    m_failedBtn->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_failedBtn->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = std::dynamic_pointer_cast<VrkSignatureView>(weak.lock()))
            self->touchTestFailed();
    });
    addSubview(m_failedBtn);

    auto label = [&](const std::string& text, double size, double grey, int lines) {
        auto l = Label::create();
        l->setText(text);
        l->setFont(Font::system(size));
        l->setTextColor(Color::white(grey));
        l->setTextAlignment(TextAlignment::Center);
        l->setNumberOfLines(lines);
        addSubview(l);
        return l;
    };
    m_hintTitleLabel = label(ZQLocalized("沿格子划线"), 15, 0.2, 2);
    m_hintTitleLabel->setAdjustsFontSizeToFitWidth(true);
    m_hintDetailLabel = label(ZQLocalized("触摸并滑动\n使颜色填满\n对应格子"), 12, 0.6, 3);
    m_timeLabel = label(ZQLocalized("剩余时间"), 15, 0.2, 1);
    // The starting number matches the countdown length that startTimeDown sets.
    m_timeDownLabel = label(isPad() ? "30" : "20", 55, 0.6, 1);

    m_pathContainerView = View::create();
    m_pathContainerView->setBackgroundColor(Color::clear());
    // The container for the path layers takes no touches, so touches reach the grid beneath it.
    m_pathContainerView->setUserInteractionEnabled(false);
    addSubview(m_pathContainerView);

    m_pan = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = std::dynamic_pointer_cast<VrkSignatureView>(weak.lock()))
            self->btnPan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    m_pan->setMaximumNumberOfTouches(1);
    // The view's own touch handling goes on while the pan runs: it is what marks the middle of a jump.
    m_pan->setCancelsTouchesInView(false);
    addGestureRecognizer(m_pan);

    auto& phone = host::device::Handset::current();
    phone.setBatteryMonitoringEnabled(true);
    char battery[32];
    // A battery level of 0.57 is shown as "57%".
    std::snprintf(battery, sizeof battery, "%.0f%%", phone.batteryLevel() * 100);
    m_batteryLabel = label(ZQLocalized("电量:") + battery, 13, 0.2, 1);
    m_batteryLabel->setFrame(Rect{0, 0, 100, 25});
    // From this point on, layoutSubviews also places the labels, the button and the path
    // container.
    m_setUp = true;
}

void VrkSignatureView::layoutSubviews()
{
    View::layoutSubviews();
    m_contentRect = frame();
    const int k = m_blockDefaultWidth;
    const int W = static_cast<int>(m_contentRect.size.width);
    const int H = static_cast<int>(m_contentRect.size.height);
    // Every layout rebuilds the cells as untouched, so a relayout during the test starts the
    // marking over. With a size or block width of zero or less, no cells exist at all.
    m_blocks.clear();
    if (W <= 0 || H <= 0 || k <= 0)
        return;

    // The column count is W / k, raised to an odd number so that a middle column exists. Example
    // with k = 50 and a 375 x 667 view: X = 7 and cw = 53, and the 4 spare points (375 - 371)
    // widen the first 4 columns to 54.
    int X = W / k;
    if (X % 2 == 0)
        ++X;
    const int cw = W / X;
    const int widerColumns = W - cw * X;
    const int r = H / k;
    // r is kept when it has the form 4n + 1 and is otherwise raised to r + 5 - r % 4, which always
    // has that form (12 gives 17, and so does 14). In the example r = 13 stays, ch = 51, the first
    // 4 rows are 52 tall, and n = 3.
    const int Y = r % 4 == 1 ? r : r + 5 - r % 4;
    const int ch = H / Y;
    const int tallerRows = H - ch * Y;
    const int n = (Y - 1) / 4;

    double y = 0;
    for (int row = 0; row < Y; ++row) {
        const double height = ch + (row < tallerRows ? 1 : 0);
        // With Y = 4n + 1 the full rows are 0, n, 2n, 3n and 4n, e.g. 0, 3, 6, 9 and 12 for Y =
        // 13. Every other row keeps only columns 0, X / 2 and X - 1.
        const bool fullRow = row == 0 || row == n || row == Y / 2 || row == 3 * (Y - 1) / 4 || row == Y - 1;
        double x = 0;
        for (int column = 0; column < X; ++column) {
            const double width = cw + (column < widerColumns ? 1 : 0);
            if (fullRow || column == 0 || column == X / 2 || column == X - 1)
                m_blocks.emplace_back(Rect{x, y, width, height}, false);
            x += width;
        }
        y += height;
    }

    if (m_setUp) {
        const double screenWidth = Screen::main().width();
        // m is half the width left over after three columns and 3 points, e.g. (375 - 159 - 3) / 2
        // = 106 in the example; the hint labels and the button use that width, starting one column
        // in.
        const int m = static_cast<int>((m_contentRect.size.width - 3 * cw - 3) / 2);
        const double titleHeight = ZQLanguageConfig::isEnglish() ? 40 : 20;
        m_hintTitleLabel->setFrame(Rect{cw + 10.0, 2.0 * ch, m - 20.0, titleHeight});
        m_hintDetailLabel->setFrame(Rect{double(cw), 2.0 * ch + 20, double(m), 60});
        m_failedBtn->setFrame(Rect{cw + (m - 90) / 2.0, double(ch) * (n + 3), 90, 25});
        m_batteryLabel->setCenter(Point{screenWidth * 3 / 4, m_failedBtn->center().y});
        // The countdown labels sit in the right half of the main screen, starting two rows down.
        m_timeLabel->setFrame(Rect{screenWidth / 2 + 15, 2.0 * ch, screenWidth / 2 - 30, 20});
        m_timeDownLabel->setFrame(Rect{screenWidth / 2 + 15, 2.0 * ch + 20, screenWidth / 2 - 30, 55});
        m_pathContainerView->setFrame(bounds());
    }

    if (m_resPCblock) {
        // The block is taken out and cleared before it runs, so it fires only once even if it
        // triggers another layout. It receives the centre of every cell.
        auto block = std::move(m_resPCblock);
        m_resPCblock = nullptr;
        nlohmann::json points = nlohmann::json::array();
        for (const auto& cell : m_blocks)
            points.push_back(pointOf(cell));
        block(points);
    }
}

nlohmann::json VrkSignatureView::pointOf(const GridInfo& cell) const
{
    const Rect& rect = cell.rect();
    // Centres are in grid coordinates shifted down by the top safe-area inset, which is the same
    // offset the screen gives the grid.
    return {{"x", rect.midX()}, {"y", rect.midY() + gridInsets().top}};
}

bool VrkSignatureView::isAllBlockTouched() const
{
    // With no cells, as before the first layout, this answers true.
    for (const auto& cell : m_blocks)
        if (!cell.isTouched())
            return false;
    return true;
}

nlohmann::json VrkSignatureView::getUntouchedCoor() const
{
    nlohmann::json points = nlohmann::json::array();
    for (const auto& cell : m_blocks)
        if (!cell.isTouched())
            points.push_back(pointOf(cell));
    return points;
}

void VrkSignatureView::touchesBegan(const TouchSet& touches, const Event& event)
{
    // An empty set is passed to the base class; otherwise only the first touch counts and nothing
    // is passed on.
    if (touches.empty())
        return ZQTargetView::touchesBegan(touches, event);
    m_prevTouchPoint = touches.front()->location(this);
    updateBlocksWithTouchPoint(m_prevTouchPoint);
}

void VrkSignatureView::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (touches.empty())
        return ZQTargetView::touchesMoved(touches, event);
    // Once every cell is marked, moves no longer mark anything.
    if (isAllBlockTouched())
        return;
    const Point location = touches.front()->location(this);
    // Example with kBlockSize 50: moving from (10, 10) to (130, 10) is an x jump of 120, so (70,
    // 10) is marked first. Only one midpoint is added, so a longer jump can still pass over cells.
    if (std::fabs(location.x - m_prevTouchPoint.x) > kBlockSize || std::fabs(location.y - m_prevTouchPoint.y) > kBlockSize) {
        // A quick finger skips cells between two moves: the middle of the jump counts too.
        const Point middle{(location.x + m_prevTouchPoint.x) / 2, (location.y + m_prevTouchPoint.y) / 2};
        updateBlocksWithTouchPoint(middle);
        m_prevTouchPoint = middle;
    }
    updateBlocksWithTouchPoint(location);
    m_prevTouchPoint = location;
}

void VrkSignatureView::updateBlocksWithTouchPoint(Point point) { markPoint(point); }

void VrkSignatureView::markPoint(Point point)
{
    bool hit = false;
    for (auto& cell : m_blocks) {
        // Every cell that contains the point is marked, and a redraw is requested only when at
        // least one was.
        if (cell.rect().contains(point)) {
            cell.setIsTouched(true);
            hit = true;
        }
    }
    if (hit)
        setNeedsDisplay();
    // m_hasReport limits the pass report to once per setupUI. It is set even when there is no
    // target, and in that case nothing is sent.
    if (isAllBlockTouched() && !m_hasReport) {
        m_hasReport = true;
        if (target()) {
            if (m_timer)
                m_timer->invalidate();
            std::weak_ptr<host::Object> weak = weak_from_this();
            // The report waits kPassReportDelay and holds the view weakly, so a view freed in the
            // meantime sends nothing.
            host::DispatchQueue::main().after(host::Seconds(kPassReportDelay), [weak] {
                if (auto self = std::dynamic_pointer_cast<VrkSignatureView>(weak.lock()))
                    self->sendOutcome(kAllTouched);
            });
        }
    }
}

void VrkSignatureView::touchTestFailed()
{
    // Without a target the failure is not reported and the timer is left running.
    if (!target())
        return;
    sendOutcome(kFailed);
    if (m_timer)
        m_timer->invalidate();
}

void VrkSignatureView::sendOutcome(int outcome)
{
    if (!target() || !action())
        return;
    // outcome is set before the call, so the target's action can read this value through
    // outcome().
    m_outcome = outcome;
    // A strong copy keeps the target alive for the duration of its action.
    auto keepTarget = target();
    action()(*keepTarget, *this);
}

void VrkSignatureView::btnPan(PanGestureRecognizer& pan)
{
    const Point location = pan.location(this);
    if (pan.state() == GestureState::Ended || pan.state() == GestureState::Cancelled ||
        pan.state() == GestureState::Failed) {
        // The stroke stays drawn; the next one gets a path and a layer of its own.
        m_path.reset();
        m_pathLayer.reset();
        return;
    }
    // The first change of a stroke creates its path at the finger, plus a cyan 2-point layer sized
    // to the container, which is added to the container when there is one.
    if (!m_path) {
        m_path.emplace();
        m_path->moveTo(location);
        m_pathLayer = ShapeLayer::create();
        m_pathLayer->setFrame(m_pathContainerView ? m_pathContainerView->bounds() : bounds());
        m_pathLayer->setStrokeColor(Color(0, 1, 1, 1));
        m_pathLayer->setFillColor(Color::clear());
        m_pathLayer->setLineWidth(2);
        if (m_pathContainerView)
            m_pathContainerView->layer()->addSublayer(m_pathLayer);
    }
    m_path->addLineTo(location);
    m_pathLayer->setPath(*m_path);
    // The pan marks cells as well, alongside touchesMoved.
    updateBlocksWithTouchPoint(location);
}

void VrkSignatureView::draw(GraphicsContext& context, const Rect&) const
{
    context.setLineWidth(1);
    context.setLineCap(LineCap::Square);
    const Color blue = hexColor("5772FF");
    const Color grey(0.6, 0.6, 0.6, 1);
    for (const auto& cell : m_blocks) {
        // Touched cells are filled and outlined in "5772FF"; untouched ones are white with a grey
        // outline.
        context.setFillColor(cell.isTouched() ? blue : Color::white());
        context.fillRect(cell.rect());
        context.setStrokeColor(cell.isTouched() ? blue : grey);
        context.strokeRect(cell.rect());
    }
}

void VrkSignatureView::startTimeDown()
{
    // The count is reset on every call, even while a timer is running, but no second timer is
    // created.
    m_countDown = isPad() ? 30 : 20;
    if (m_timer && m_timer->isValid())
        return;
    // The timer holds the view weakly, so a running countdown never keeps the grid alive.
    std::weak_ptr<host::Object> weak = weak_from_this();
    m_timer = host::Timer::scheduled(host::Seconds(1.0), true, [weak](host::Timer&) {
        if (auto self = std::dynamic_pointer_cast<VrkSignatureView>(weak.lock()))
            self->timerCountDown();
    });
}

void VrkSignatureView::timerCountDown()
{
    // Starting from 20, the label reads 19 down to "00" over 20 ticks. The 21st tick finds 0,
    // stops the timer and reports the failure, about 21 seconds after the start.
    if (m_countDown > 0) {
        --m_countDown;
        if (m_timeDownLabel)
            m_timeDownLabel->setText(twoDigits(m_countDown));
        return;
    }
    if (m_timer)
        m_timer->invalidate();
    touchTestFailed();
}
