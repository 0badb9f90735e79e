/*
 * Draws the quality-check header and turns a render model into its state. build lays out a faint
 * full ring and a white progress arc over the same circle, with the channel name above the centre.
 * Below the centre come the button and the n/m label, and two caption labels sit at the bottom.
 * apply then sets the arc's end, the button title and the count. It also starts or stops a
 * one-second timer that calls doAnimation for a spreading pulse. Taps on the button go out only
 * through btnClickSignal.
 */
#include "app/qualitycheck/ZQQualityCheckStatusView.h"

#include "app/core/DataManager.h"
#include "app/core/LocalizedText.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/foundation/DispatchQueue.h"
#include "host/graphics/BezierPath.h"
#include "host/graphics/Font.h"
#include "host/ui/Animation.h"
#include "host/ui/ConstraintMaker.h"

#include <cmath>
#include <cstdio>

using namespace host::ui;

ZQQualityCheckStatusView::ZQQualityCheckStatusView(const Rect& frame) : View(frame) { build(); }

ZQQualityCheckStatusView::~ZQQualityCheckStatusView() = default;

std::shared_ptr<ZQQualityCheckStatusView> ZQQualityCheckStatusView::create(const Rect& frame)
{
    return std::make_shared<ZQQualityCheckStatusView>(frame);
}

void ZQQualityCheckStatusView::build()
{
    setBackgroundColor(ColorCategory::zq_colorWithHexString("#5772ff"));
    // The geometry is taken once from the frame at construction, and the ring paths are built from
    // it. For a 375-point-wide frame the radius is 375/2 − 80 = 107.5, and the ring's centre sits
    // 40 points above the view's centre.
    const double width = frame().width();
    const Point c{width / 2, frame().height() / 2};
    m_radius = width / 2 - 80;
    m_ringCenter = {c.x, c.y - 40};

    m_baseLayer = ShapeLayer::create();
    m_baseLayer->setPath(BezierPath::arc(m_ringCenter, m_radius, 0, 2 * M_PI, true));
    m_baseLayer->setLineJoin(LineJoin::Miter);
    m_baseLayer->setFillColor(Color::clear());
    m_baseLayer->setStrokeColor(ColorCategory::zq_colorWithHexString("#8a9dff"));
    m_baseLayer->setLineWidth(3);
    layer()->addSublayer(m_baseLayer);

    m_stepLayer = ShapeLayer::create();
    // The arc runs from angle π to 3π, a full turn that begins at the ring's left. A strokeEnd of
    // 0.25 therefore covers the first quarter from that point. Start and end both begin at 0, so
    // the arc starts empty.
    m_stepLayer->setPath(BezierPath::arc(m_ringCenter, m_radius, M_PI, 3 * M_PI, true));
    m_stepLayer->setLineJoin(LineJoin::Miter);
    m_stepLayer->setLineCap(LineCap::Round);
    m_stepLayer->setStrokeStart(0);
    m_stepLayer->setStrokeEnd(0);
    m_stepLayer->setStrokeColor(Color::white());
    m_stepLayer->setFillColor(Color::clear());
    m_stepLayer->setLineWidth(3);
    layer()->addSublayer(m_stepLayer);

    m_logoLabel = Label::create();
    m_logoLabel->setFont(Font::boldSystem(28));
    m_logoLabel->setTextColor(Color::white());
    m_logoLabel->setTextAlignment(TextAlignment::Center);
    auto version = DataManager::sharedInstance().getVersionInfoModel();
    // This is the channel name for the operator's language; it is empty when there is no version
    // info or no name.
    m_logoLabel->setText(version ? version->channelNameFor(ZQLanguageConfig::readsChinese()).value_or("") : "");
    addSubview(m_logoLabel);
    makeConstraints(*m_logoLabel, [&](ConstraintMaker& make) {
        make.centerX().equalTo(this);
        make.bottom().equalTo(centerYAnchor()).offset(-40);
    });

    m_centerBtn = Button::create();
    m_centerBtn->setBackgroundColor(Color::white());
    m_centerBtn->setTitleColor(ColorCategory::zq_colorWithHexString("#597dff"));
    m_centerBtn->titleLabel()->setFont(Font::boldSystem(18));
    m_centerBtn->titleLabel()->setNumberOfLines(3);
    m_centerBtn->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_centerBtn->titleLabel()->setTextAlignment(TextAlignment::Center);
    m_centerBtn->layer()->setCornerRadius(18);
    m_centerBtn->setClipsToBounds(true);
    m_centerBtn->setAccessibilityIdentifier("qcCenterButton");
    addSubview(m_centerBtn);
    makeConstraints(*m_centerBtn, [&](ConstraintMaker& make) {
        make.centerX().equalTo(this);
        make.top().equalTo(centerYAnchor()).offset(-10);
        // The button width follows the ring: 2 × 107.5 − 84 = 131 points for the 375-point frame.
        make.width().equalTo(2 * m_radius - 84);
        make.height().equalTo(36);
    });
    m_centerBtn->addTarget(ControlEvent::TouchUpInside, [this](Control&) { m_btnClickSignal.sendNext(nullptr); });

    m_stepTitle = Label::create();
    m_stepTitle->setFont(Font::system(12));
    m_stepTitle->setTextColor(Color::white().withAlpha(0.6));
    m_stepTitle->setTextAlignment(TextAlignment::Center);
    m_stepTitle->setAccessibilityIdentifier("qcStepTitle");
    addSubview(m_stepTitle);
    makeConstraints(*m_stepTitle, [&](ConstraintMaker& make) {
        make.top().equalTo(m_centerBtn->bottomAnchor()).offset(15);
        make.centerX().equalTo(m_centerBtn);
    });

    m_subTitle = Label::create();
    m_subTitle->setFont(Font::system(12));
    m_subTitle->setTextColor(Color::white().withAlpha(0.7));
    m_subTitle->setTextAlignment(TextAlignment::Center);
    addSubview(m_subTitle);
    makeConstraints(*m_subTitle, [&](ConstraintMaker& make) {
        make.bottom().equalTo(this).offset(-30);
        make.height().equalTo(30);
        make.centerX().equalTo(this);
    });
    m_mainTitle = Label::create();
    m_mainTitle->setFont(Font::system(12));
    m_mainTitle->setTextColor(Color::white().withAlpha(0.7));
    m_mainTitle->setTextAlignment(TextAlignment::Center);
    addSubview(m_mainTitle);
    makeConstraints(*m_mainTitle, [&](ConstraintMaker& make) {
        make.bottom().equalTo(m_subTitle->topAnchor());
        make.height().equalTo(30);
        make.centerX().equalTo(this);
    });
}

// Worked through for the station flow with f = 3 phone-only items out of d = 10. c = 0 gives the
// start title, c = 3 the station title, c = 5 continue and c = 10 the report. Checking overrides
// all of these with pause. With f = 0 and c = 0, the c == f test gives the station title.
std::string ZQQualityCheckStatusView::centerTitle(const ZQQualityCheckStatusRenderModel& m)
{
    const auto c = m.checkedItemCount;
    const auto d = m.stepCount;
    const auto f = m.nonsupportCount;
    // done needs at least one checked item, so an empty list, where 0 == 0, never offers the
    // report.
    const bool done = c == d && c > 0;
    if (m.checking)
        return localizableText("暂停检测");
    if (!m.isTarvoNewFlow) {
        if (done)
            return localizableText("生成报告");
        return c <= 0 ? localizableText("开始检测") : localizableText("继续检测");
    }
    if (done)
        return localizableText("生成报告");
    if (c > 0 && c != f)
        return localizableText("继续检测");
    if (c == f)
        return localizableText("Tarvo检测");
    return localizableText("开始检测");
}

void ZQQualityCheckStatusView::apply(const ZQQualityCheckStatusRenderModel& model)
{
    // The first apply while checking schedules a repeating one-second timer and pulses at once.
    // Each later apply while checking triggers the existing timer again, so updates during a run
    // add pulses. The timer holds the view weakly and does nothing once the view is gone.
    if (model.checking) {
        if (!m_timer) {
            std::weak_ptr<ZQQualityCheckStatusView> weak = sharedAs<ZQQualityCheckStatusView>();
            m_timer = host::Timer::scheduled(host::Seconds(1.0), true, [weak](host::Timer&) {
                if (auto self = weak.lock())
                    self->doAnimation();
            });
            doAnimation();
        } else {
            m_timer->fire();
        }
    } else if (m_timer) {
        // Invalidating and resetting the timer is what makes isPulsing false; pulses already on
        // screen finish on their own.
        m_timer->invalidate();
        m_timer.reset();
    }
    ButtonCategory::setUpperTitle(*m_centerBtn, localizedText(centerTitle(model)));
    // No items: nothing is done, so the ring stays empty instead of dividing 0 by 0.
    const double fraction = model.stepCount > 0 ? static_cast<double>(model.checkedItemCount) / model.stepCount : 0.0;
    m_stepLayer->setStrokeEnd(fraction);
    // 48 bytes hold two 64-bit counts at their widest (20 characters each), the slash and the
    // terminator, 42 in all.
    char text[48];
    std::snprintf(text, sizeof text, "%lld/%lld", static_cast<long long>(model.checkedItemCount),
                  static_cast<long long>(model.stepCount));
    m_stepTitle->setText(text);
}

void ZQQualityCheckStatusView::doAnimation()
{
    // Each pulse is a new layer below the base ring. One starts every second and each lives 2.6
    // seconds, so up to three overlap.
    auto ring = ShapeLayer::create();
    ring->setPath(BezierPath::arc(m_ringCenter, m_radius, 0, 2 * M_PI, true));
    ring->setLineJoin(LineJoin::Miter);
    ring->setLineWidth(3);
    ring->setFillColor(Color::clear());
    ring->setStrokeColor(Color::white());
    layer()->insertSublayerBelow(ring, m_baseLayer.get());

    // The ring spreads from its current path at the progress radius, width/2 − 80, out to width/2
    // − 50, which is 30 points further. Meanwhile it fades from 1 to 0.1 and thins from 3 to 1.
    const double outer = frame().width() / 2 - 50;
    Animation path("path");
    path.toValue = BezierPath::arc(m_ringCenter, outer, 0, 2 * M_PI, true);
    Animation opacity("opacity");
    opacity.fromValue = 1.0;
    opacity.toValue = 0.1;
    Animation lineWidth("lineWidth");
    lineWidth.fromValue = 3.0;
    lineWidth.toValue = 1.0;
    for (Animation* a : {&path, &opacity, &lineWidth}) {
        a->duration = 2.5;
        // Keeping the end state stops each ring snapping back to full opacity in the 0.1 s between
        // the animation's end and its removal.
        a->removedOnCompletion = false;
        a->fillMode = FillMode::Forwards;
    }
    ring->addAnimation(path, "scale");
    ring->addAnimation(opacity, "opacity");
    ring->addAnimation(lineWidth, "lineWidth");
    std::weak_ptr<ShapeLayer> weakRing = ring;
    // Removal comes just after the 2.5 s animation. The weak pointer skips a ring that was already
    // freed with the view.
    host::DispatchQueue::main().after(host::Seconds(2.6), [weakRing] {
        if (auto r = weakRing.lock())
            r->removeFromSuperlayer();
    });
}
