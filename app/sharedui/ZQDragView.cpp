/*
 * Builds a translucent rounded panel with two ZQAssistButton choices, a tip label and a handle
 * image, all placed with constraints, and lets the user drag it by its body. Taps on the two
 * buttons go to tapDragYes and tapDragNo, which run the callbacks installed with setTapYes and
 * setTapNo, and setTip fills the label. A drag moves the panel by adding to its transform, not by
 * changing its frame.
 */
#include "app/sharedui/ZQDragView.h"

#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/ColorfulImage.h"
#include "app/sharedui/ZQBundle.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

using namespace host::ui;

ZQDragView::ZQDragView(const Rect& frame) : View(frame)
{
    setBackgroundColor(ColorCategory::zq_colorWithHexString("000000", 0.1));
    layer()->setCornerRadius(4);
    // Clipping cuts the subviews off at the 4-point rounded corners.
    setClipsToBounds(true);

    m_yes = std::make_shared<ZQAssistButton>(ZQLocalized("是"), "FF6B6B");
    m_no = std::make_shared<ZQAssistButton>(ZQLocalized("否"), "10CE6F");
    m_yes->addTarget(ControlEvent::TouchUpInside, [this](Control&) { tapDragYes(); });
    m_no->addTarget(ControlEvent::TouchUpInside, [this](Control&) { tapDragNo(); });
    addSubview(m_yes);
    addSubview(m_no);

    // The handle only shows where to hold the panel.
    m_btn = std::make_shared<Button>(ButtonType::Custom);
    m_btn->setImage(ColorfulImage::kvbBundleImageNamed("tuozhuai"), ControlStates::Normal);
    // Disabled, so the handle never sends actions of its own.
    m_btn->setEnabled(false);
    addSubview(m_btn);

    m_label = Label::create();
    m_label->setNumberOfLines(0);
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setTextColor(Color::white());
    // The font scales with screen width against a 375-point base: on a 414-point screen 16 * 414 /
    // 375 ≈ 17.7 points.
    m_label->setFont(Font::named("PingFangSC-Regular", 16 * Screen::main().width() / 375));
    addSubview(m_label);

    makeConstraints(*m_btn, [&](ConstraintMaker& make) {
        make.top().right().equalTo(this);
        make.width().height().equalTo(22);
    });
    makeConstraints(*m_yes, [&](ConstraintMaker& make) {
        make.left().equalTo(this).offset(15);
        make.bottom().equalTo(this).offset(-20);
        // With both buttons 96 wide, 15-point side margins and the 28-point gap, the row sums to
        // 15 + 96 + 28 + 96 + 15 = 250.
        make.width().equalTo(96);
        make.height().equalTo(40);
        // The gap gives way when the panel is not 250 points wide.
        make.right().equalTo(m_no->leftAnchor()).offset(-28).priorityLow();
    });
    makeConstraints(*m_no, [&](ConstraintMaker& make) {
        make.right().equalTo(this).offset(-15);
        make.bottom().equalTo(m_yes->bottomAnchor());
        make.width().equalTo(96);
        make.height().equalTo(40);
    });
    makeConstraints(*m_label, [&](ConstraintMaker& make) {
        // The label fills the space from 15 points under the handle to 15 points above the
        // buttons, and spans the two buttons' combined width.
        make.top().equalTo(m_btn->bottomAnchor()).offset(15);
        make.bottom().equalTo(m_yes->topAnchor()).offset(-15);
        make.left().equalTo(m_yes->leftAnchor());
        make.right().equalTo(m_no->rightAnchor());
    });
}

std::shared_ptr<ZQDragView> ZQDragView::initWithFrame(const Rect& frame) { return std::make_shared<ZQDragView>(frame); }

void ZQDragView::setTip(const std::string& tip) { m_label->setText(tip); }

void ZQDragView::tapDragYes()
{
    if (m_tapYes)
        m_tapYes();
}

void ZQDragView::tapDragNo()
{
    if (m_tapNo)
        m_tapNo();
}

void ZQDragView::touchesMoved(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    const auto& touch = touches.front();
    Point now = touch->location(this);
    Point before = touch->previousLocation(this);
    // Adds the finger's step since the last event, with both points in this view's own
    // coordinates: a move from (50, 30) to (53, 28) shifts the panel by (3, -2). Only the first
    // touch counts.
    setTransform(transform().translated(now.x - before.x, now.y - before.y));
}
