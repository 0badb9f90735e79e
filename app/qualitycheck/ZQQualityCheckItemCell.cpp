/*
 * Builds one row of the inspection list and rebuilds its right-hand status area on every bind. The
 * constructor lays out a white rounded holder on a grey background, an icon, a wrapping title and
 * a fixed 85×32 status holder. bind fills the icon and title from the model's shown title, lets
 * the holder reach the cell's edges while the item is checking, and replaces the status holder's
 * contents with one view chosen by status. The status views are made new on each bind, so a reused
 * cell keeps no status view from its previous item.
 */
#include "app/qualitycheck/ZQQualityCheckItemCell.h"

#include "app/core/LocalizedText.h"
#include "app/sharedui/ColorCategory.h"
#include "app/sharedui/IconFontCategory.h"
#include "app/sharedui/ZQIconFont.h"
#include "host/graphics/BezierPath.h"
#include "host/graphics/Font.h"
#include "host/graphics/ImageCodec.h"
#include "host/ui/Animation.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/ImageView.h"
#include "host/ui/Screen.h"
#include "host/ui/ShapeLayer.h"

#include <cmath>

using namespace host::ui;

namespace {

// Base for the right-aligned 14 pt status texts; the text shrinks to fit its width unless a caller
// turns that off, as the checking view does.
std::shared_ptr<Label> statusLabel(const std::string& text, const char* hex)
{
    auto label = Label::create();
    label->setText(text);
    label->setFont(Font::system(14));
    label->setTextColor(ColorCategory::zq_colorWithHexString(hex));
    label->setTextAlignment(TextAlignment::Right);
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

} // namespace

ZQQualityCheckItemCell::ZQQualityCheckItemCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    // Rows show no highlight when tapped.
    setSelectionStyle(TableViewCellSelectionStyle::None);
    auto& content = contentView();
    content.setBackgroundColor(ColorCategory::zq_colorWithHexString("#f0f0f0"));
    m_contentHolderView = std::make_shared<View>();
    m_contentHolderView->setBackgroundColor(Color::white());
    m_contentHolderView->layer()->setCornerRadius(4);
    content.addSubview(m_contentHolderView);
    makeConstraints(*m_contentHolderView, [&](ConstraintMaker& make) {
        // The 8 above and 2 below leave the grey gap between rows, and the 15 on each side lets
        // the grey show at the edges; bind later changes only the side insets.
        make.edges().equalTo(&content).insets({8, 15, 2, 15});
    });
    // The icon lives in the content view, not the holder, but is centred on the holder; 30 from
    // the content's left is 15 inside the holder at the usual inset.
    m_icon = Label::create();
    m_icon->setTextAlignment(TextAlignment::Center);
    content.addSubview(m_icon);
    makeConstraints(*m_icon, [&](ConstraintMaker& make) {
        make.width().height().equalTo(24);
        make.centerY().equalTo(m_contentHolderView);
        make.left().equalTo(&content).offset(30);
    });
    m_itemTitle = Label::create();
    m_itemTitle->setFont(Font::system(16));
    m_itemTitle->setTextColor(ColorCategory::zq_colorWithHexString("454545"));
    m_itemTitle->setTextAlignment(TextAlignment::Left);
    // The title has a fixed 160 width and unlimited lines, so a long title wraps instead of
    // running into the status area.
    m_itemTitle->setNumberOfLines(0);
    content.addSubview(m_itemTitle);
    makeConstraints(*m_itemTitle, [&](ConstraintMaker& make) {
        make.centerY().equalTo(m_contentHolderView);
        make.left().equalTo(m_icon->rightAnchor()).offset(10);
        make.width().equalTo(160);
    });
    m_statusHolderView = std::make_shared<View>();
    content.addSubview(m_statusHolderView);
    makeConstraints(*m_statusHolderView, [&](ConstraintMaker& make) {
        make.width().equalTo(85);
        make.height().equalTo(32);
        make.centerY().equalTo(m_contentHolderView);
        // Sits 30 from the content's right, which is 15 inside the holder's right edge at the
        // usual inset.
        make.right().equalTo(&content).offset(-30);
    });
}

void ZQQualityCheckItemCell::bind(ZQQualityCheckItemModel& model)
{
    const std::string title = model.shownTitle();
    // The glyph is looked up by the shown title, so the title text also serves as the icon key.
    if (auto icon = IconFontCategory::iconfont(title)()) {
        icon->size()(24);
        icon->color()("#6d7793");
        IconFontCategory::setIcon(*m_icon, *icon);
    }
    m_itemTitle->setText(title);
    const auto status = model.status();
    // While checking, the side inset drops to 0, so the holder spans the full width ({8, 0, 2,
    // 0}); every other status uses {8, 15, 2, 15}.
    const double side = status == kQCStatusChecking ? 0 : 15;
    auto& content = contentView();
    // remakeConstraints replaces the constructor's edge constraints instead of adding a second,
    // conflicting set.
    remakeConstraints(*m_contentHolderView, [&](ConstraintMaker& make) {
        make.edges().equalTo(&content).insets({8, side, 2, side});
    });
    // The subviews are copied first because removing each one changes the list being walked.
    for (auto& sub : std::vector<std::shared_ptr<View>>(m_statusHolderView->subviews()))
        sub->removeFromSuperview();
    std::shared_ptr<View> statusView;
    switch (status) {
    case kQCStatusUnable:
        statusView = unableCheckView();
        break;
    case kQCStatusChecking:
        statusView = checkingView();
        break;
    case kQCStatusUntested:
        statusView = uncheckView(model.isRobotChecked());
        break;
    // Every status other than unable, checking and untested, such as passed or failed, gets the
    // result view.
    default:
        statusView = checkedViewForModel(model);
        break;
    }
    m_statusHolderView->addSubview(statusView);
    makeConstraints(*statusView, [&](ConstraintMaker& make) { make.edges().equalTo(m_statusHolderView); });
}

std::shared_ptr<View> ZQQualityCheckItemCell::unableCheckView()
{
    auto label = statusLabel(localizedText("无法检测"), "666666");
    label->setTextColor(ColorCategory::zq_colorWithHexString("666666"));
    return label;
}

// A 30×30 spinner sits at the right edge with its label 10 pt to its left; the label keeps a fixed
// font size.
std::shared_ptr<View> ZQQualityCheckItemCell::checkingView()
{
    auto holder = std::make_shared<View>();
    auto spinner = std::make_shared<View>();
    holder->addSubview(spinner);
    makeConstraints(*spinner, [&](ConstraintMaker& make) {
        make.width().height().equalTo(30);
        make.right().equalTo(holder);
        make.centerY().equalTo(holder);
    });
    auto arc = ShapeLayer::create();
    arc->setFrame({0, 0, 30, 30});
    // The arc has radius 9 around the layer's centre (15, 15) and runs from 0 to 5π/3, which is
    // 300°, so a 60° gap shows the turning.
    arc->setPath(BezierPath::arc({15, 15}, 9, 0, 5 * M_PI / 3, true));
    arc->setStrokeColor(ColorCategory::zq_colorWithHexString("#5772ff"));
    arc->setLineCap(LineCap::Round);
    arc->setFillColor(Color::clear());
    arc->setLineWidth(2);
    spinner->layer()->addSublayer(arc);
    Animation turn("transform.rotation.z");
    turn.fromValue = 0.0;
    turn.toValue = 2 * M_PI;
    turn.duration = 1.0;
    // One full turn per second, repeated for as long as the view exists, under the animation key
    // "circle".
    turn.repeatCount = Animation::kRepeatForever;
    spinner->layer()->addAnimation(turn, "circle");
    auto label = statusLabel(localizedText("检测中"), "c6c6c6");
    label->setAdjustsFontSizeToFitWidth(false);
    holder->addSubview(label);
    makeConstraints(*label, [&](ConstraintMaker& make) {
        make.centerY().equalTo(holder);
        make.right().equalTo(spinner->leftAnchor()).offset(-10);
    });
    return holder;
}

std::shared_ptr<Label> ZQQualityCheckItemCell::badge()
{
    auto label = Label::create();
    label->setText("Tarvo");
    label->setTextColor(Color::white());
    label->setBackgroundColor(ColorCategory::zq_colorWithHexString("B7BBD0"));
    label->setTextAlignment(TextAlignment::Center);
    // The font scales with the screen width: 10 pt on a 375-wide screen, and 414 × 10 / 375 ≈
    // 11.04 pt on a 414-wide one.
    label->setFont(Font::named("PingFangSC-Semibold", Screen::main().width() * 10 / 375));
    label->setAccessibilityIdentifier("qcStationBadge");
    return label;
}

std::shared_ptr<View> ZQQualityCheckItemCell::uncheckView(bool showBadge)
{
    auto holder = std::make_shared<View>();
    auto label = statusLabel(localizedText("未检测"), "c6c6c6");
    holder->addSubview(label);
    makeConstraints(*label, [&](ConstraintMaker& make) {
        make.right().equalTo(holder);
        make.centerY().equalTo(holder);
    });
    auto mark = badge();
    // The badge is always added and only hidden, so the label's position is the same whether the
    // item was robot-checked or not.
    mark->setHidden(!showBadge);
    holder->addSubview(mark);
    makeConstraints(*mark, [&](ConstraintMaker& make) {
        make.width().equalTo(24);
        make.height().equalTo(12);
        make.centerY().equalTo(label);
        make.right().equalTo(label->leftAnchor()).offset(-4);
    });
    return holder;
}

std::shared_ptr<View> ZQQualityCheckItemCell::checkedViewForModel(ZQQualityCheckItemModel& model)
{
    auto holder = std::make_shared<View>();
    auto image = ImageView::create();
    // Only the passed status gets the pass image; any other status that reaches here shows the
    // error image.
    image->setImage(imageNamed(model.status() == kQCStatusPassed ? "pass_new" : "error_new"));
    image->setAccessibilityIdentifier(model.status() == kQCStatusPassed ? "qcPassImage" : "qcErrorImage");
    holder->addSubview(image);
    auto result = Label::create();
    result->setFont(Font::system(14));
    result->setTextColor(ColorCategory::zq_colorWithHexString("A0A5C1"));
    result->setTextAlignment(TextAlignment::Right);
    result->setNumberOfLines(0);
    holder->addSubview(result);
    const std::string desc = model.desc();
    // For the two localized plain verdict texts, or the fixed title, only the 20×20 image shows,
    // with the text left empty.
    const bool imageOnly = desc == localizedText("正常") || desc == localizedText("异常") || model.title() == "保修";
    result->setText(imageOnly ? "" : desc);
    makeConstraints(*image, [&](ConstraintMaker& make) {
        make.right().equalTo(holder);
        make.centerY().equalTo(holder);
        make.height().equalTo(20);
        // When the description is shown, the image's width drops to 0, so the text, at most 70
        // wide, ends at the holder's right edge.
        make.width().equalTo(imageOnly ? 20 : 0);
    });
    makeConstraints(*result, [&](ConstraintMaker& make) {
        make.centerY().equalTo(image);
        make.width().lessThanOrEqualTo(70);
        // With the image shown, the text sits 10 pt to its left; without it, the text sits right
        // against the holder's edge.
        make.right().equalTo(image->leftAnchor()).offset(imageOnly ? -10 : 0);
    });
    auto mark = badge();
    mark->setHidden(!model.isRobotChecked());
    holder->addSubview(mark);
    makeConstraints(*mark, [&](ConstraintMaker& make) {
        make.width().equalTo(24);
        make.height().equalTo(12);
        // The badge sits 4 pt left of the result text and shows only for robot-checked items.
        make.centerY().equalTo(result);
        make.right().equalTo(result->leftAnchor()).offset(-4);
    });
    return holder;
}
