#pragma once
// The touch grid: cells along five rows and three columns of the view (36-point nominal cells, an odd
// number of columns, a row count of 4k + 1), rebuilt untouched on every layout pass. A finger or the
// pan marks every cell under it (a jump of more than one cell between two moves also marks the
// midpoint); the trace is drawn in cyan. When the last cell is touched the target hears 1 a second
// later, once; the fail button or the end of the countdown sends 2 at once. The target's action reads
// the number from outcome().
//
// In station mode no countdown runs: the cell centres (in screen coordinates) go to resPCblock after
// the next layout pass. Main thread only.
#include "app/core/GridInfo.h"
#include "app/sharedui/OutlineButton.h"
#include "app/sharedui/ZQTargetView.h"
#include "host/foundation/Timer.h"
#include "host/graphics/BezierPath.h"
#include "host/ui/Label.h"
#include "host/ui/PanGestureRecognizer.h"
#include "host/ui/ShapeLayer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VrkSignatureView : public ZQTargetView {
public:
    static constexpr int kBlockSize = 36;
    static constexpr double kPassReportDelay = 1.0;
    // The outcomes sent to the target.
    static constexpr int kAllTouched = 1;
    static constexpr int kFailed = 2;

    VrkSignatureView();
    ~VrkSignatureView() override;

    // The labels, the fail button, the trace overlay and the pan; the cell size back to 36, no report yet.
    void setupUI();
    // 20 s on a phone, 30 s on a pad; a running countdown goes on.
    void startTimeDown();
    bool isAllBlockTouched() const;
    // {"x", "y"} of each untouched cell's centre, in cell order, y in screen coordinates.
    nlohmann::json getUntouchedCoor() const;
    // The fail button and the end of the countdown.
    void touchTestFailed();
    void updateBlocksWithTouchPoint(host::ui::Point point);
    void btnPan(host::ui::PanGestureRecognizer& pan);

    void touchesBegan(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void touchesMoved(const host::ui::TouchSet& touches, const host::ui::Event& event) override;
    void layoutSubviews() override;
    void draw(host::ui::GraphicsContext& context, const host::ui::Rect& rect) const override;
    void timerCountDown();

    bool robotCheck() const { return m_robotCheck; }
    void setRobotCheck(bool value) { m_robotCheck = value; }
    // Called once with every cell's centre after the next layout pass, then cleared.
    void setResPCblock(std::function<void(const nlohmann::json& points)> block) { m_resPCblock = std::move(block); }

    const std::vector<GridInfo>& blocks() const { return m_blocks; }
    std::int64_t countDown() const { return m_countDown; }
    bool isCountingDown() const { return m_timer && m_timer->isValid(); }
    bool hasReport() const { return m_hasReport; }
    // The outcome being sent to the target (kAllTouched or kFailed); 0 before the first.
    int outcome() const { return m_outcome; }
    const std::shared_ptr<host::ui::Label>& timeDownLabel() const { return m_timeDownLabel; }
    const std::shared_ptr<host::ui::Label>& batteryLabel() const { return m_batteryLabel; }
    const std::shared_ptr<OutlineButton>& failedBtn() const { return m_failedBtn; }
    const std::shared_ptr<host::ui::View>& pathContainerView() const { return m_pathContainerView; }

    // The insets the grid keeps clear: the key window's safe area from system 11 on, when it has a bottom
    // inset (phones without a Home key); none otherwise.
    static host::ui::EdgeInsets gridInsets();

private:
    void markPoint(host::ui::Point point);
    void sendOutcome(int outcome);
    nlohmann::json pointOf(const GridInfo& cell) const;

    int m_blockDefaultWidth = kBlockSize;
    host::ui::Rect m_contentRect;
    std::vector<GridInfo> m_blocks;
    bool m_hasReport = false;
    host::ui::Point m_prevTouchPoint;
    bool m_robotCheck = false;
    std::function<void(const nlohmann::json&)> m_resPCblock;
    std::unique_ptr<host::Timer> m_timer;
    std::int64_t m_countDown = 20;
    bool m_setUp = false;
    int m_outcome = 0;

    std::shared_ptr<host::ui::View> m_pathContainerView;
    std::optional<host::ui::BezierPath> m_path;
    std::shared_ptr<host::ui::ShapeLayer> m_pathLayer;
    std::shared_ptr<host::ui::Label> m_hintTitleLabel;
    std::shared_ptr<host::ui::Label> m_hintDetailLabel;
    std::shared_ptr<host::ui::Label> m_timeLabel;
    std::shared_ptr<host::ui::Label> m_timeDownLabel;
    std::shared_ptr<host::ui::Label> m_batteryLabel;
    std::shared_ptr<OutlineButton> m_failedBtn;
    std::shared_ptr<host::ui::PanGestureRecognizer> m_pan;
};
