#pragma once
// A compact way to write constraints, in the style of the layout helper the application's screens use:
//
//   makeConstraints(*label, [&](ConstraintMaker& make) {
//       make.left().right().equalTo(card).inset(10);          // 10 in from both sides of card
//       make.top().equalTo(title->bottomAnchor()).offset(8);   // 8 below title
//       make.height().equalTo(40);                             // a constant size
//       make.width().equalTo(other).multipliedBy(1.678);       // a multiple of another view's width
//       make.edges().equalTo(superview).insets({8, 15, 2, 15});
//   });
//
// equalTo(view) relates to the same attribute of that view; a number relates a size to a constant and a
// position to the superview's same attribute; offset() adds to the constant, inset() moves edges inwards.
// remakeConstraints removes the constraints made this way for the view first; updateConstraints changes
// the constants of matching ones and adds the rest.
#include "host/graphics/Geometry.h"
#include "host/ui/LayoutAnchor.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace host::ui {

class View;

class ConstraintItem {
public:
    ConstraintItem& left() { return add(LayoutAttribute::Left); }
    ConstraintItem& right() { return add(LayoutAttribute::Right); }
    ConstraintItem& top() { return add(LayoutAttribute::Top); }
    ConstraintItem& bottom() { return add(LayoutAttribute::Bottom); }
    ConstraintItem& leading() { return add(LayoutAttribute::Leading); }
    ConstraintItem& trailing() { return add(LayoutAttribute::Trailing); }
    ConstraintItem& width() { return add(LayoutAttribute::Width); }
    ConstraintItem& height() { return add(LayoutAttribute::Height); }
    ConstraintItem& centerX() { return add(LayoutAttribute::CenterX); }
    ConstraintItem& centerY() { return add(LayoutAttribute::CenterY); }

    ConstraintItem& equalTo(View* view) { return relate(LayoutRelation::Equal, view); }
    ConstraintItem& equalTo(const std::shared_ptr<View>& view) { return equalTo(view.get()); }
    ConstraintItem& equalTo(const LayoutAnchor& anchor) { return relate(LayoutRelation::Equal, anchor); }
    ConstraintItem& equalTo(double constant) { return relate(LayoutRelation::Equal, constant); }
    ConstraintItem& equalTo(Size size);
    ConstraintItem& greaterThanOrEqualTo(View* view) { return relate(LayoutRelation::GreaterThanOrEqual, view); }
    ConstraintItem& greaterThanOrEqualTo(const std::shared_ptr<View>& v) { return greaterThanOrEqualTo(v.get()); }
    ConstraintItem& greaterThanOrEqualTo(const LayoutAnchor& a) { return relate(LayoutRelation::GreaterThanOrEqual, a); }
    ConstraintItem& greaterThanOrEqualTo(double c) { return relate(LayoutRelation::GreaterThanOrEqual, c); }
    ConstraintItem& lessThanOrEqualTo(View* view) { return relate(LayoutRelation::LessThanOrEqual, view); }
    ConstraintItem& lessThanOrEqualTo(const std::shared_ptr<View>& v) { return lessThanOrEqualTo(v.get()); }
    ConstraintItem& lessThanOrEqualTo(const LayoutAnchor& a) { return relate(LayoutRelation::LessThanOrEqual, a); }
    ConstraintItem& lessThanOrEqualTo(double c) { return relate(LayoutRelation::LessThanOrEqual, c); }

    ConstraintItem& offset(double value);
    ConstraintItem& inset(double value);
    ConstraintItem& insets(const EdgeInsets& insets);
    ConstraintItem& multipliedBy(double m);
    ConstraintItem& dividedBy(double d) { return multipliedBy(d != 0 ? 1.0 / d : 1.0); }
    ConstraintItem& priority(double p);
    ConstraintItem& priorityLow() { return priority(LayoutPriority::DefaultLow); }
    ConstraintItem& priorityHigh() { return priority(LayoutPriority::DefaultHigh); }

private:
    friend class ConstraintMaker;
    explicit ConstraintItem(View* view) : m_view(view) {}
    ConstraintItem& add(LayoutAttribute a)
    {
        m_attributes.push_back(a);
        return *this;
    }
    ConstraintItem& relate(LayoutRelation relation, View* view);
    ConstraintItem& relate(LayoutRelation relation, const LayoutAnchor& anchor);
    ConstraintItem& relate(LayoutRelation relation, double constant);
    std::vector<ConstraintPtr> build() const;

    View* m_view;
    std::vector<LayoutAttribute> m_attributes;
    LayoutRelation m_relation = LayoutRelation::Equal;
    View* m_otherView = nullptr;
    std::optional<LayoutAnchor> m_otherAnchor;
    std::optional<double> m_constantTarget;
    std::optional<Size> m_sizeTarget;
    double m_offset = 0;
    std::optional<EdgeInsets> m_insets;
    double m_multiplier = 1;
    double m_priority = LayoutPriority::Required;
};

class ConstraintMaker {
public:
    explicit ConstraintMaker(View& view) : m_view(&view) {}

    ConstraintItem& left() { return item().left(); }
    ConstraintItem& right() { return item().right(); }
    ConstraintItem& top() { return item().top(); }
    ConstraintItem& bottom() { return item().bottom(); }
    ConstraintItem& leading() { return item().leading(); }
    ConstraintItem& trailing() { return item().trailing(); }
    ConstraintItem& width() { return item().width(); }
    ConstraintItem& height() { return item().height(); }
    ConstraintItem& centerX() { return item().centerX(); }
    ConstraintItem& centerY() { return item().centerY(); }
    ConstraintItem& edges() { return item().top().left().bottom().right(); }
    ConstraintItem& size() { return item().width().height(); }
    ConstraintItem& center() { return item().centerX().centerY(); }

    std::vector<ConstraintPtr> build() const;

private:
    ConstraintItem& item();
    View* m_view;
    std::vector<std::unique_ptr<ConstraintItem>> m_items;
};

// Installs the constraints the block describes; returns them.
std::vector<ConstraintPtr> makeConstraints(View& view, const std::function<void(ConstraintMaker&)>& block);
std::vector<ConstraintPtr> remakeConstraints(View& view, const std::function<void(ConstraintMaker&)>& block);
std::vector<ConstraintPtr> updateConstraints(View& view, const std::function<void(ConstraintMaker&)>& block);

} // namespace host::ui
