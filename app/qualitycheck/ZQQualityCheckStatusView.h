#pragma once
// The quality-check screen's status header: a progress ring with a pulse while the run is on, the
// channel's name, the centre button (its title follows the run), "n/m" and the phone's model and
// masked IMEI.
#include "app/qualitycheck/ZQQualityCheckStatusRenderModel.h"
#include "host/foundation/Signal.h"
#include "host/foundation/Timer.h"
#include "host/ui/Button.h"
#include "host/ui/Label.h"
#include "host/ui/ShapeLayer.h"
#include "host/ui/View.h"

#include <memory>

class ZQQualityCheckStatusView : public host::ui::View {
public:
    explicit ZQQualityCheckStatusView(const host::ui::Rect& frame);
    ~ZQQualityCheckStatusView() override;
    static std::shared_ptr<ZQQualityCheckStatusView> create(const host::ui::Rect& frame);

    void apply(const ZQQualityCheckStatusRenderModel& model);
    // One pulse: a ring that spreads out and fades.
    void doAnimation();
    // The title of the centre button for a state (header rules).
    static std::string centerTitle(const ZQQualityCheckStatusRenderModel& model);

    const std::shared_ptr<host::ui::Label>& mainTitle() const { return m_mainTitle; }
    const std::shared_ptr<host::ui::Label>& subTitle() const { return m_subTitle; }
    const std::shared_ptr<host::ui::Button>& centerBtn() const { return m_centerBtn; }
    const std::shared_ptr<host::ui::Label>& logoLabel() const { return m_logoLabel; }
    const std::shared_ptr<host::ui::Label>& stepTitle() const { return m_stepTitle; }
    const std::shared_ptr<host::ui::ShapeLayer>& stepLayer() const { return m_stepLayer; }
    bool isPulsing() const { return m_timer != nullptr; }
    host::Subject<std::nullptr_t>& btnClickSignal() { return m_btnClickSignal; }

private:
    void build();

    double m_radius = 0;
    host::ui::Point m_ringCenter;
    std::shared_ptr<host::ui::Label> m_mainTitle;
    std::shared_ptr<host::ui::Label> m_subTitle;
    std::shared_ptr<host::ui::Button> m_centerBtn;
    std::shared_ptr<host::ui::Label> m_logoLabel;
    std::shared_ptr<host::ui::Label> m_stepTitle;
    std::shared_ptr<host::ui::ShapeLayer> m_baseLayer;
    std::shared_ptr<host::ui::ShapeLayer> m_stepLayer;
    std::unique_ptr<host::Timer> m_timer;
    host::Subject<std::nullptr_t> m_btnClickSignal;
};
