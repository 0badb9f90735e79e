/*
 * Builds the guide panel. The constructor calls ui(), whose first read of each getter creates the
 * parts, adds them as subviews and pins them in a column. It then calls bind(), which observes the
 * texts and the bottom buttons' hidden flags. Each getter returns the live part while the subview
 * list keeps it, and otherwise makes a new one. Text changes resize the labels and mark the panel
 * for layout. Hidden-flag changes remake the bottom buttons' constraints, so one visible button
 * spans the width and two share it on either side of the centre.
 */
#include "app/sharedui/ZQCheckItemNormalGuideView.h"

#include "app/baselib/KelvoUIManager.h"
#include "host/ui/ConstraintMaker.h"

using namespace host::ui;

namespace {

// The colour table's entry; the table always holds the keys the panel uses unless an application
// removed them, and then the panel falls back to the table's defaults.
Color tableColor(KelvoColorKey key, std::uint32_t fallback)
{
    // Uses the table's colour when it holds the key, else the given 0xRRGGBB fallback.
    return KelvoUIManager::colorFor(key).value_or(Color::fromRgb(fallback));
}

} // namespace

ZQCheckItemNormalGuideView::ZQCheckItemNormalGuideView() : ZQCheckItemNormalGuideView(Rect{}) {}

ZQCheckItemNormalGuideView::ZQCheckItemNormalGuideView(const Rect& frame) : View(frame)
{
    // ui must run before bind: bind locks the weak part pointers, which only the subviews that ui
    // adds keep alive.
    ui();
    bind();
}

std::shared_ptr<ZQCheckItemNormalGuideView> ZQCheckItemNormalGuideView::create(const Rect& frame)
{
    return std::make_shared<ZQCheckItemNormalGuideView>(frame);
}

std::shared_ptr<Label> ZQCheckItemNormalGuideView::step()
{
    // The label is alive only while something owns it, which is the subview list once ui has added
    // it; before that, each call builds a new label.
    if (auto v = m_step.lock())
        return v;
    auto v = Label::create();
    v->setFont(Font::system(12));
    v->setTextColor(tableColor(14, 0xBABED1));
    v->setBackgroundColor(tableColor(5, 0xF0F0F0));
    // The radius is half the 20-point height the layout gives, so the badge has round ends.
    v->layer()->setCornerRadius(10);
    v->setClipsToBounds(true);
    v->setTextAlignment(TextAlignment::Center);
    m_step = v;
    return v;
}

std::shared_ptr<ImageView> ZQCheckItemNormalGuideView::guidePic()
{
    if (auto v = m_guidePic.lock())
        return v;
    auto v = ImageView::create();
    m_guidePic = v;
    return v;
}

namespace {
// Shared by the three text labels: centred, with unlimited lines, so text wraps to whatever height
// it needs.
std::shared_ptr<Label> textLabel(double size, const Color& color)
{
    auto v = Label::create();
    v->setFont(Font::system(size));
    v->setTextColor(color);
    v->setTextAlignment(TextAlignment::Center);
    v->setNumberOfLines(0);
    return v;
}
} // namespace

std::shared_ptr<Label> ZQCheckItemNormalGuideView::title()
{
    if (auto v = m_title.lock())
        return v;
    auto v = textLabel(16, tableColor(12, 0x999999));
    m_title = v;
    return v;
}

std::shared_ptr<Label> ZQCheckItemNormalGuideView::subTitle()
{
    if (auto v = m_subTitle.lock())
        return v;
    auto v = textLabel(16, tableColor(12, 0x999999));
    m_subTitle = v;
    return v;
}

std::shared_ptr<Label> ZQCheckItemNormalGuideView::notice()
{
    if (auto v = m_notice.lock())
        return v;
    auto v = textLabel(13, Color::fromRgb(0xE9AF5A));
    m_notice = v;
    return v;
}

std::shared_ptr<Button> ZQCheckItemNormalGuideView::centerBtn()
{
    if (auto v = m_centerBtn.lock())
        return v;
    auto v = Button::create(ButtonType::Custom);
    Color grey = tableColor(12, 0x999999);
    v->setBackgroundColor(Color::white(1));
    v->setTitleColor(grey, ControlStates::Normal);
    v->titleLabel()->setFont(Font::system(18));
    v->layer()->setCornerRadius(4);
    v->layer()->setBorderWidth(1);
    // The border uses the same grey as the title.
    v->layer()->setBorderColor(grey);
    v->setContentEdgeInsets(EdgeInsets{0, 10, 0, 10});
    m_centerBtn = v;
    return v;
}

std::shared_ptr<Button> ZQCheckItemNormalGuideView::leftBtn()
{
    if (auto v = m_leftBtn.lock())
        return v;
    auto v = Button::create(ButtonType::Custom);
    v->setBackgroundColor(tableColor(15, 0x62D7AB));
    v->setTitleColor(Color::white(1), ControlStates::Normal);
    v->titleLabel()->setFont(Font::system(18));
    v->layer()->setCornerRadius(4);
    m_leftBtn = v;
    return v;
}

std::shared_ptr<Button> ZQCheckItemNormalGuideView::rightBtn()
{
    if (auto v = m_rightBtn.lock())
        return v;
    auto v = Button::create(ButtonType::System);
    v->setBackgroundColor(tableColor(16, 0x99DFFF));
    v->setTitleColor(Color::white(1), ControlStates::Normal);
    v->titleLabel()->setFont(Font::system(18));
    v->layer()->setCornerRadius(4);
    m_rightBtn = v;
    return v;
}

void ZQCheckItemNormalGuideView::ui()
{
    auto badge = step();
    auto pic = guidePic();
    auto titleLabel = title();
    auto subTitleLabel = subTitle();
    auto center = centerBtn();
    auto left = leftBtn();
    auto right = rightBtn();
    auto noticeLabel = notice();
    // Every part becomes a subview before any constraint ties one part to another or to the panel.
    for (const ViewPtr& v : std::initializer_list<ViewPtr>{badge, pic, titleLabel, subTitleLabel, center, left, right,
                                                           noticeLabel})
        addSubview(v);

    makeConstraints(*badge, [&](ConstraintMaker& make) {
        make.top().equalTo(this).offset(10);
        make.centerX().equalTo(this);
        make.width().equalTo(50);
        make.height().equalTo(20);
    });
    makeConstraints(*pic, [&](ConstraintMaker& make) {
        make.centerX().equalTo(this);
        make.top().equalTo(badge->bottomAnchor()).offset(30);
        // A 180-point square picture, 30 below the badge.
        make.width().height().equalTo(180);
    });
    makeConstraints(*titleLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(pic->bottomAnchor()).offset(20);
        // Inset 40 on each side: on a 375-wide panel the labels are 295 wide and wrap within that.
        make.left().right().equalTo(this).inset(40);
    });
    makeConstraints(*subTitleLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(titleLabel->bottomAnchor()).offset(10);
        make.left().right().equalTo(this).inset(40);
    });
    // As wide as the title and its insets: the button's own size says so.
    makeConstraints(*center, [&](ConstraintMaker& make) {
        make.top().equalTo(subTitleLabel->bottomAnchor()).offset(40);
        make.centerX().equalTo(this);
        make.height().equalTo(kButtonHeight);
    });
    // Lays the bottom buttons out as both visible; the notice below is pinned to the left button's
    // top, so that button needs its constraints first.
    bottomButtonsDidChange(false, false);
    makeConstraints(*noticeLabel, [&](ConstraintMaker& make) {
        make.left().right().equalTo(this).inset(40);
        // Sits 20 above the left button's top; a hidden left button keeps its bottom and height,
        // so the notice does not move.
        make.bottom().equalTo(left->topAnchor()).offset(-20);
    });
}

void ZQCheckItemNormalGuideView::bind()
{
    // Only the three labels the panel builds are observed here; desc gets its observer in setDesc.
    std::weak_ptr<Label> labels[] = {m_title, m_subTitle, m_notice};
    for (const auto& weakLabel : labels) {
        auto label = weakLabel.lock();
        // The panel is owned by its user once built; its parts die with it, so a plain pointer to it
        // in their observers never outlives it.
        m_bindings.add(label->observeText([this](const std::string&) { textDidChange(); }));
    }
    // The latest hidden flag of each bottom button; the value they have while the panel is built is
    // already laid out, so only later changes move them.
    m_leftHidden = leftBtn()->isHidden();
    m_rightHidden = rightBtn()->isHidden();
    // Each observer stores its own flag and then passes both on, so one button's change keeps the
    // other's last state.
    m_bindings.add(leftBtn()->observeHidden([this](bool hidden) {
        m_leftHidden = hidden;
        bottomButtonsDidChange(m_leftHidden, m_rightHidden);
    }));
    m_bindings.add(rightBtn()->observeHidden([this](bool hidden) {
        m_rightHidden = hidden;
        bottomButtonsDidChange(m_leftHidden, m_rightHidden);
    }));
}

void ZQCheckItemNormalGuideView::setDesc(const std::shared_ptr<Label>& desc)
{
    // The old desc's observer is disposed first, so a replaced label no longer triggers layout; a
    // null desc just clears the slot.
    m_descBinding.dispose();
    m_desc = desc;
    if (desc)
        m_descBinding = desc->observeText([this](const std::string&) { textDidChange(); });
}

void ZQCheckItemNormalGuideView::textDidChange()
{
    // Labels whose weak pointer has expired, such as an unset desc, are skipped; step and notice
    // are not resized here.
    for (const auto& weakLabel : {m_title, m_desc, m_subTitle}) {
        if (auto label = weakLabel.lock()) {
            // Shrinks or grows each label to its new text before the panel lays out again.
            label->sizeToFit();
            label->setNeedsLayout();
        }
    }
    setNeedsDisplay();
    setNeedsLayout();
}

void ZQCheckItemNormalGuideView::bottomButtonsDidChange(bool leftHidden, bool rightHidden)
{
    auto left = leftBtn();
    auto right = rightBtn();
    // With both buttons hidden, their last constraints stay as they were.
    if (leftHidden && rightHidden)
        return;
    // Both buttons share a bottom edge 70 above the panel's bottom and a height of 40.
    auto common = [this](ConstraintMaker& make) {
        make.bottom().equalTo(this).offset(-kBottomButtonLift);
        make.height().equalTo(kButtonHeight);
    };
    // A hidden left button collapses to zero width at the left inset; alone, it spans inset to
    // inset; paired, it ends 10 left of the centre. On a 375 panel the pair covers 20–177.5 and
    // 197.5–355, each 157.5 wide.
    remakeConstraints(*left, [&](ConstraintMaker& make) {
        common(make);
        make.left().equalTo(this).offset(kBottomButtonInset);
        if (leftHidden)
            make.width().equalTo(0.0);
        else if (rightHidden)
            make.right().equalTo(this).offset(-kBottomButtonInset);
        else
            make.right().equalTo(centerXAnchor()).offset(-kBottomButtonGap);
    });
    // Mirrors the left button's three cases, measured from the right inset.
    remakeConstraints(*right, [&](ConstraintMaker& make) {
        common(make);
        make.right().equalTo(this).offset(-kBottomButtonInset);
        if (rightHidden)
            make.width().equalTo(0.0);
        else if (leftHidden)
            make.left().equalTo(this).offset(kBottomButtonInset);
        else
            make.left().equalTo(centerXAnchor()).offset(kBottomButtonGap);
    });
    // The remade constraints apply on the next layout pass.
    setNeedsLayout();
}
