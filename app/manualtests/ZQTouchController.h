#pragma once
// A second form of the touch-screen item (id 1), made only by name: a guide panel explains the task;
// once the operator starts, a path of 83 cells spirals inwards over a 9 x 16 grid from the bottom-left
// corner, and the operator traces it with one finger. Every cell the finger enters (in any order)
// turns blue and leaves the list; an empty list passes the item, "异常" fails it, and the 30-second
// countdown's end fails it as the test's own verdict. It takes no station operations.
#include "app/baselib/KelvoCountDownSignal.h"
#include "app/manualtests/AppTestViewController.h"
#include "app/sharedui/ZQCheckItemNormalGuideView.h"
#include "host/foundation/Signal.h"
#include "host/foundation/Timer.h"
#include "host/graphics/BezierPath.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/PanGestureRecognizer.h"
#include "host/ui/ShapeLayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ZQTouchController : public AppTestViewController {
public:
    static constexpr std::int64_t kTestItemId = 1;
    static constexpr int kColumns = 9;
    static constexpr int kRows = 16;
    static constexpr std::int64_t kCountDown = 30;
    static constexpr double kVerdictDelay = 1.0;
    static constexpr double kHintAnimation = 0.7;

    ZQTouchController();
    ~ZQTouchController() override;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    bool prefersStatusBarHidden() const override { return true; }
    void viewDidLoad() override;

    // The cells of the path in order (column, row): the walk that spirals inwards from the bottom left.
    struct Cell {
        int column;
        int row;
        bool operator==(const Cell&) const = default;
    };
    static std::vector<Cell> spiralPath();
    // The top margin M of the grid, by the screen's mode, idiom, height and biometry.
    static double topMargin();

    // Builds the path's cells and the test's views (after the guide's start button).
    void draw();
    // Connects the outcome and the countdown.
    void bind();
    void btnPan(host::ui::PanGestureRecognizer& pan);

    // ---- Views (made on first use where the screen's own getters make them) ----
    std::shared_ptr<ZQCheckItemNormalGuideView> guideView();
    std::shared_ptr<host::ui::ImageView> aniView();
    std::shared_ptr<host::ui::Button> errorBtn();
    std::shared_ptr<host::ui::Label> remanentTime();

    // ---- What tests look at ----
    const std::vector<std::shared_ptr<host::ui::View>>& btns() const { return m_btns; }
    const std::vector<std::shared_ptr<host::ui::View>>& cells() const { return m_cells; }
    host::ui::Size blockSize() const { return m_blockSize; }
    bool hasResult() const { return m_hasResult; }
    double margin() const { return m_margin; }
    const std::shared_ptr<host::ui::View>& panLocationView() const { return m_panLocationView; }
    const std::shared_ptr<host::ui::PanGestureRecognizer>& pan() const { return m_pan; }

private:
    void ui();
    host::Subject<host::ui::Button*>& proxySignal();
    void outcome(bool failed);
    void nextHintPicture();

    std::vector<std::shared_ptr<host::ui::View>> m_btns;
    std::vector<std::shared_ptr<host::ui::View>> m_cells;
    host::ui::Size m_blockSize;
    double m_margin = 0;
    bool m_hasResult = false;
    std::unique_ptr<host::Subject<host::ui::Button*>> m_proxySignal;

    std::weak_ptr<ZQCheckItemNormalGuideView> m_guideView;
    std::shared_ptr<host::ui::ImageView> m_aniView;
    std::weak_ptr<host::ui::Label> m_remanentTime;
    std::weak_ptr<host::ui::Button> m_errorBtn;
    std::shared_ptr<host::ui::View> m_panLocationView;
    std::weak_ptr<host::ui::View> m_pathContainerView;
    std::shared_ptr<host::ui::PanGestureRecognizer> m_pan;
    std::optional<host::ui::BezierPath> m_path;
    std::shared_ptr<host::ui::ShapeLayer> m_pathLayer;

    std::unique_ptr<host::Timer> m_hintTimer;
    bool m_hintHighlighted = true;
    std::shared_ptr<KelvoCountDownSignal> m_countdown;
    host::CompositeDisposable m_bindings;
};
