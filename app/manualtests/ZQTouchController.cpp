/*
 * Runs the touch item. A guide page comes first; its button brings up a grid of kColumns × kRows
 * cells, ordered along a spiral path, which the operator traces with one finger. btnPan colours
 * each cell the finger enters and drops it from m_btns. When none are left, the pan is disabled
 * and a nullptr goes down proxySignal. bind wires the 异常 button, which sends itself, the proxy
 * subscription, which turns the value into pass or fail through outcome, and a kCountDown
 * countdown that fails the item as the test's verdict if no outcome came first.
 */
#include "app/manualtests/ZQTouchController.h"

#include "app/baselib/KelvoColorCategory.h"
#include "app/core/Util.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "app/sharedui/ZQToast.h"
#include "host/foundation/Log.h"
#include "host/graphics/Font.h"
#include "host/ui/Screen.h"

#include <cmath>

using namespace host::ui;

namespace {

Color colour(std::uint64_t value) { return KelvoColorCategory::colorWithHex(value); }

} // namespace

ZQTouchController::ZQTouchController() : m_proxySignal(std::make_unique<host::Subject<Button*>>()) {}

ZQTouchController::~ZQTouchController()
{
    if (m_hintTimer)
        m_hintTimer->invalidate();
}

void ZQTouchController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    ui();
}

// The subject is recreated if it was ever null, so the callers always get a live subject.
host::Subject<Button*>& ZQTouchController::proxySignal()
{
    if (!m_proxySignal)
        m_proxySignal = std::make_unique<host::Subject<Button*>>();
    return *m_proxySignal;
}

// ---- The guide ----

std::shared_ptr<ZQCheckItemNormalGuideView> ZQTouchController::guideView()
{
    // Held weakly, because the view tree owns the guide; a new guide is built if the old one is
    // gone.
    if (auto guide = m_guideView.lock())
        return guide;
    auto guide = ZQCheckItemNormalGuideView::create();
    guide->setBackgroundColor(Color::white());
    view()->addSubview(guide);
    m_guideView = guide;
    return guide;
}

void ZQTouchController::ui()
{
    setTitle(ZQLocalized("触摸功能"));
    navView()->setBackgroundColor(Color::white());

    auto guide = guideView();
    const Rect screen = Screen::main().bounds();
    const double top = navView()->frame().maxY();
    guide->setFrame({0, top, screen.width(), screen.height() - top});
    guide->step()->setText(indexStr());
    guide->guidePic()->setImageNamed("touchscreen");
    guide->title()->setText(ZQLocalized("沿画面中格子划线"));
    guide->subTitle()->setText(ZQLocalized("颜色填充格子表示屏幕正常，反之异常"));
    guide->centerBtn()->setHidden(true);
    guide->leftBtn()->setHidden(true);
    auto start = guide->rightBtn();
    start->setBackgroundColor(colour(0x5772FF));
    ButtonCategory::setUpperTitle(*start, ZQLocalized("点击检测"));
    std::weak_ptr<host::Object> weak = weak_from_this();
    // Hides the guide and the top bar, then draws the grid before bind, so the countdown starts
    // only once the cells are shown.
    start->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        auto self = std::dynamic_pointer_cast<ZQTouchController>(weak.lock());
        if (!self)
            return;
        if (auto panel = self->m_guideView.lock())
            panel->setHidden(true);
        self->navView()->setHidden(true);
        self->draw();
        self->bind();
    });
}

// ---- The path ----

double ZQTouchController::topMargin()
{
    const auto& screen = Screen::main();
    const Size mode = screen.currentModeSize();
    const bool pad = screen.idiom() == UserInterfaceIdiom::Pad;
    const bool faceId = Util::supportLocalAuthType() == 0;
    const bool tallMode = (mode.width == 1242 && mode.height == 2688) || (mode.width == 1125 && mode.height == 2436) ||
                          (mode.width == 828 && mode.height == 1792);
    if (tallMode && !pad)
        return 40;
    if (screen.idiom() != UserInterfaceIdiom::Phone)
        return faceId ? 40 : 0;
    if (std::max(screen.width(), screen.height()) == 812)
        return 40;
    return faceId ? 40 : 0;
}

// The path runs from the bottom-left cell rightward along the bottom row, up the right edge,
// leftward along the top and down the left edge. After each turn, the edge just finished moves in
// by 2, so successive laps are two cells apart.
std::vector<ZQTouchController::Cell> ZQTouchController::spiralPath()
{
    enum class Direction { Right, Up, Left, Down };
    std::vector<Cell> path;
    int c = 0, r = kRows - 1;
    int l = 0, t = 0, o = 0, b = 0; // how far the right, top, left and bottom edges have moved in
    Direction direction = Direction::Right;
    // The walk ends on its own; the bound only keeps a mistake from running away.
    for (int guard = 0; guard < kColumns * kRows; ++guard) {
        path.push_back({c, r});
        // Ends once one column is left between the inner edges and the current row is one below
        // the moved-in top edge.
        if (kColumns - o - l == 1 && r - t == 1)
            break;
        switch (direction) {
        case Direction::Right:
            if (c == kColumns - 1 - l) {
                b += 2;
                direction = Direction::Up;
                --r;
            } else {
                ++c;
            }
            break;
        case Direction::Up:
            if (r == t) {
                l += 2;
                direction = Direction::Left;
                --c;
            } else {
                --r;
            }
            break;
        case Direction::Left:
            if (c == o) {
                t += 2;
                direction = Direction::Down;
                ++r;
            } else {
                --c;
            }
            break;
        case Direction::Down:
            if (r == kRows - 1 - b) {
                o += 2;
                direction = Direction::Right;
                ++c;
            } else {
                ++r;
            }
            break;
        }
    }
    return path;
}

void ZQTouchController::draw()
{
    auto& root = *view();
    const Rect screen = Screen::main().bounds();
    m_margin = topMargin();
    // The margin is taken from both the top and the bottom: on an 812-point screen with a margin
    // of 40, the rows share 732 points starting at y 40.
    m_blockSize = {screen.width() / kColumns, (screen.height() - 2 * m_margin) / kRows};

    // The standard page's parts (badge, picture, its own "异常") go under a white sheet; the cells lie
    // on it, and the top bar (hidden now) stays above it.
    auto sheet = View::create(root.bounds());
    sheet->setBackgroundColor(Color::white());
    root.addSubview(sheet);
    root.bringSubviewToFront(navView().get());

    // m_btns holds the cells not yet touched and shrinks as they are touched; m_cells keeps all of
    // them in path order.
    m_btns.clear();
    m_cells.clear();
    for (const Cell& cell : spiralPath()) {
        auto block = View::create({cell.column * m_blockSize.width, m_margin + cell.row * m_blockSize.height,
                                   m_blockSize.width, m_blockSize.height});
        // Cells take no touches, so the pan on the root view sees every touch.
        block->setUserInteractionEnabled(false);
        block->setBackgroundColor(colour(0xDFE4FF));
        root.addSubview(block);
        m_btns.push_back(block);
        m_cells.push_back(block);
    }
    // The hint and the countdown label are placed from the last cell of the path.
    const Rect last = m_cells.back()->frame();

    auto hint = aniView();
    const double hintWidth = last.width() + 10;
    // The hint is a square 10 points wider than a cell, centred on the cell's top edge; a 75-wide
    // cell gives an 85-point square.
    hint->setFrame({last.midX() - hintWidth / 2, last.minY() - hintWidth / 2, hintWidth, hintWidth});
    root.addSubview(hint);

    std::weak_ptr<host::Object> weak = weak_from_this();
    m_pan = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = std::dynamic_pointer_cast<ZQTouchController>(weak.lock()))
            self->btnPan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    // Only one finger is tracked, so a single location drives both the stroke and the cell test.
    m_pan->setMaximumNumberOfTouches(1);
    root.addGestureRecognizer(m_pan);

    // A translucent circle two cell widths across, whose corner radius of one width makes it
    // round; it marks the finger.
    m_panLocationView = View::create({0, 0, 2 * m_blockSize.width, 2 * m_blockSize.width});
    m_panLocationView->setBackgroundColor(Color(0.5, 0.5, 0.5, 1));
    m_panLocationView->setAlpha(0.5);
    m_panLocationView->layer()->setCornerRadius(m_blockSize.width);
    m_panLocationView->setUserInteractionEnabled(false);

    auto time = remanentTime();
    time->sizeToFit();
    const Size timeSize = time->frame().size;
    // The time label is centred 40 points above the last cell's top edge.
    time->setFrame({last.midX() - timeSize.width / 2, last.minY() - 40 - timeSize.height, timeSize.width, timeSize.height});

    auto error = errorBtn();
    const Size errorSize = error->sizeThatFits({screen.width(), screen.height()});
    // The 异常 button is centred across the screen, with its bottom 5 points above the top of the
    // bottom row.
    error->setFrame({(screen.width() - errorSize.width) / 2,
                     screen.height() - (m_blockSize.height + m_margin + 5) - errorSize.height, errorSize.width,
                     errorSize.height});

    // Added last, so the strokes and the finger marker lie above the cells; it takes no touches
    // itself.
    auto container = View::create(root.bounds());
    container->setBackgroundColor(Color::clear());
    container->setUserInteractionEnabled(false);
    root.addSubview(container);
    m_pathContainerView = container;
}

std::shared_ptr<ImageView> ZQTouchController::aniView()
{
    if (!m_aniView) {
        m_aniView = ImageView::create();
        m_aniView->setImageNamed("touch_ani_highlight");
        m_aniView->setContentMode(ContentMode::ScaleAspectFit);
        // The two pictures in turn, the pair every kHintAnimation seconds.
        std::weak_ptr<host::Object> weak = weak_from_this();
        // Each tick swaps the picture, so a full cycle of both pictures takes kHintAnimation
        // seconds.
        m_hintTimer = host::Timer::scheduled(host::Seconds(kHintAnimation / 2), true, [weak](host::Timer&) {
            if (auto self = std::dynamic_pointer_cast<ZQTouchController>(weak.lock()))
                self->nextHintPicture();
        });
    }
    return m_aniView;
}

void ZQTouchController::nextHintPicture()
{
    // The timer stops itself once the hint is hidden, which happens on the first touch.
    if (!m_aniView || m_aniView->isHidden()) {
        if (m_hintTimer)
            m_hintTimer->invalidate();
        return;
    }
    m_hintHighlighted = !m_hintHighlighted;
    m_aniView->setImageNamed(m_hintHighlighted ? "touch_ani_highlight" : "touch_ani_normal");
}

std::shared_ptr<Label> ZQTouchController::remanentTime()
{
    if (auto label = m_remanentTime.lock())
        return label;
    auto label = Label::create();
    label->setFont(Font::system(20));
    label->setTextAlignment(TextAlignment::Left);
    label->setTextColor(colour(0x597DFF));
    label->setText("30s");
    view()->addSubview(label);
    m_remanentTime = label;
    return label;
}

std::shared_ptr<Button> ZQTouchController::errorBtn()
{
    if (auto button = m_errorBtn.lock())
        return button;
    auto button = Button::create();
    ButtonCategory::setUpperTitle(*button, ZQLocalized("异常"));
    // The title keeps 5 points of room on every side: the button's size is that of the title plus the
    // insets, so the title is never cut.
    button->setContentEdgeInsets({5, 5, 5, 5});
    button->titleLabel()->setNumberOfLines(0);
    button->titleLabel()->setTextAlignment(TextAlignment::Center);
    button->titleLabel()->setFont(Font::system(18));
    button->setBackgroundColor(Color::white());
    button->layer()->setBorderWidth(1);
    button->layer()->setBorderColor(colour(0xFF6752));
    button->layer()->setCornerRadius(4);
    button->setTitleColor(colour(0xFF6752));
    view()->addSubview(button);
    m_errorBtn = button;
    return button;
}

// ---- Tracing ----

void ZQTouchController::btnPan(PanGestureRecognizer& pan)
{
    auto container = m_pathContainerView.lock();
    const Point location = pan.location(view().get());
    const GestureState state = pan.state();
    if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed) {
        // The stroke stays drawn; the next one gets a path and a layer of its own.
        m_path.reset();
        m_pathLayer.reset();
        if (m_panLocationView)
            m_panLocationView->removeFromSuperview();
        return;
    }
    // The finger marker is added and the hint hidden on the first touch of each stroke.
    if (state == GestureState::Began) {
        if (container && m_panLocationView)
            container->addSubview(m_panLocationView);
        if (m_aniView && !m_aniView->isHidden())
            m_aniView->setHidden(true);
    }
    // A new stroke starts at the finger, then lines to the same point; later events extend it.
    if (!m_path) {
        m_path.emplace();
        m_path->moveTo(location);
    }
    if (!m_pathLayer) {
        m_pathLayer = ShapeLayer::create();
        m_pathLayer->setFrame(container ? container->bounds() : view()->bounds());
        m_pathLayer->setStrokeColor(Color(0, 1, 1, 1));
        m_pathLayer->setFillColor(Color::clear());
        if (container)
            container->layer()->addSublayer(m_pathLayer);
    }
    if (m_panLocationView)
        m_panLocationView->setCenter(location);
    m_path->addLineTo(location);
    m_pathLayer->setPath(*m_path);
    // At most one cell is coloured per pan event: the first one in path order that contains the
    // point.
    for (auto it = m_btns.begin(); it != m_btns.end(); ++it) {
        const Point inCell = (*it)->convertPointFrom(location, view().get());
        const Rect cell = (*it)->bounds();
        // Edges included: a finger on the line between two cells enters the first in path order.
        if (inCell.x >= cell.minX() && inCell.x <= cell.maxX() && inCell.y >= cell.minY() && inCell.y <= cell.maxY()) {
            (*it)->setBackgroundColor(colour(0x597DFF));
            m_btns.erase(it);
            break;
        }
    }
    // The enabled check makes the nullptr go out only once, however many events follow.
    if (m_btns.empty() && pan.isEnabled()) {
        pan.setEnabled(false);
        proxySignal().sendNext(nullptr);
    }
}

// ---- The outcome ----

void ZQTouchController::bind()
{
    std::weak_ptr<host::Object> weak = weak_from_this();
    if (auto error = errorBtn()) {
        std::weak_ptr<Button> weakButton = error;
        // The 异常 tap sends the button itself, which outcome reads as a failure.
        error->addTarget(ControlEvent::TouchUpInside, [weak, weakButton](Control&) {
            auto self = std::dynamic_pointer_cast<ZQTouchController>(weak.lock());
            if (auto button = weakButton.lock(); self && button)
                self->proxySignal().sendNext(button.get());
        });
    }
    // A value equal to the 异常 button means failure; the nullptr from a completed grid means pass.
    m_bindings.add(proxySignal().subscribe([weak](Button* const& value) {
        auto self = std::dynamic_pointer_cast<ZQTouchController>(weak.lock());
        if (!self)
            return;
        auto error = self->m_errorBtn.lock();
        self->outcome(value != nullptr && value == error.get());
    }));
    // Ticks once per second; the label shows the seconds left, for example "12s".
    m_countdown = KelvoCountDownSignal::kelvo_signalForCountDownTime(kCountDown, 1);
    m_bindings.add(m_countdown->subscribe(
        [weak](std::int64_t left) {
            auto self = std::dynamic_pointer_cast<ZQTouchController>(weak.lock());
            if (!self)
                return;
            if (auto label = self->m_remanentTime.lock())
                label->setText(std::to_string(left) + "s");
        },
        [weak] {
            auto self = std::dynamic_pointer_cast<ZQTouchController>(weak.lock());
            // Once outcome has run, the end of the countdown adds no verdict.
            if (!self || self->m_hasResult)
                return;
            // No registry item names this screen, so its untyped failure would find no key: it is
            // stored under the item's own key as the test's verdict.
            LOG_INFO("touch countdown ended");
            self->AppBaseViewController::testFailed(TestResultCode{2}, TestResultType::Test);
        }));
}

// m_hasResult is set first, so the countdown's end no longer fails the item; the verdict follows
// kVerdictDelay later as the operator's.
void ZQTouchController::outcome(bool failed)
{
    m_hasResult = true;
    if (failed) {
        ZQToast::showFailIn(*view());
        testFailed(TestResultCode{2}, host::Seconds(kVerdictDelay), TestResultType::Operator);
    } else {
        ZQToast::showPassIn(*view());
        testPassAfterDelay(host::Seconds(kVerdictDelay), TestResultType::Operator);
    }
}
