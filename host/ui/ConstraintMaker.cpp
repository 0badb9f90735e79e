/*
 * Turns the chained ConstraintItem descriptions into constraints and installs them. Each item
 * yields one constraint per attribute it collected, all with the same relation, target, multiplier
 * and priority. Every constraint made here is tagged with kMadeTag, which is how remakeConstraints
 * and updateConstraints find them among the view's constraints.
 */
#include "host/ui/ConstraintMaker.h"

#include "host/ui/View.h"

namespace host::ui {

namespace {

// Identifier on every constraint built here.
constexpr const char* kMadeTag = "host.ui.maker";

bool isSizeAttribute(LayoutAttribute a) { return a == LayoutAttribute::Width || a == LayoutAttribute::Height; }

// Bottom and right-side insets are negated, so a positive inset always moves an edge inwards.
// Example: right().equalTo(card).inset(10) gives constant −10, i.e. right = card.right − 10. Sizes
// and centres get 0.
double insetFor(LayoutAttribute a, const EdgeInsets& in)
{
    switch (a) {
    case LayoutAttribute::Top: return in.top;
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading: return in.left;
    case LayoutAttribute::Bottom: return -in.bottom;
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing: return -in.right;
    default: return 0;
    }
}

} // namespace

ConstraintItem& ConstraintItem::equalTo(Size size)
{
    m_relation = LayoutRelation::Equal;
    m_sizeTarget = size;
    return *this;
}

ConstraintItem& ConstraintItem::relate(LayoutRelation relation, View* view)
{
    m_relation = relation;
    m_otherView = view;
    return *this;
}

ConstraintItem& ConstraintItem::relate(LayoutRelation relation, const LayoutAnchor& anchor)
{
    m_relation = relation;
    m_otherAnchor = anchor;
    return *this;
}

ConstraintItem& ConstraintItem::relate(LayoutRelation relation, double constant)
{
    m_relation = relation;
    m_constantTarget = constant;
    return *this;
}

// Adds rather than replaces, so offset(4).offset(4) gives 8; the other modifiers overwrite.
ConstraintItem& ConstraintItem::offset(double value)
{
    m_offset += value;
    return *this;
}

ConstraintItem& ConstraintItem::inset(double value) { return insets({value, value, value, value}); }

ConstraintItem& ConstraintItem::insets(const EdgeInsets& insets)
{
    m_insets = insets;
    return *this;
}

ConstraintItem& ConstraintItem::multipliedBy(double m)
{
    m_multiplier = m;
    return *this;
}

ConstraintItem& ConstraintItem::priority(double p)
{
    m_priority = p;
    return *this;
}

// The target is chosen in this order: anchor, then size, then constant, then view or superview.
// The relate overloads don't clear the other targets, so if several were set, the first in this
// order wins. Offset and insets add to every attribute's constant.
std::vector<ConstraintPtr> ConstraintItem::build() const
{
    std::vector<ConstraintPtr> out;
    for (LayoutAttribute a : m_attributes) {
        double constant = m_offset;
        if (m_insets)
            constant += insetFor(a, *m_insets);
        ConstraintPtr c;
        if (m_otherAnchor) {
            c = LayoutConstraint::make(m_view, a, m_relation, m_otherAnchor->view(), m_otherAnchor->attribute(), m_multiplier,
                                       constant);
            if (m_otherAnchor->guide() != LayoutGuideKind::View) {
                // The anchor's guide is carried by rebuilding through the anchor itself.
                LayoutAnchor mine(m_view, a);
                switch (m_relation) {
                case LayoutRelation::Equal: c = mine.constraintEqualTo(*m_otherAnchor, m_multiplier, constant); break;
                case LayoutRelation::GreaterThanOrEqual: c = mine.constraintGreaterThanOrEqualTo(*m_otherAnchor, m_multiplier, constant); break;
                case LayoutRelation::LessThanOrEqual: c = mine.constraintLessThanOrEqualTo(*m_otherAnchor, m_multiplier, constant); break;
                }
            }
        } else if (m_sizeTarget) {
            // Width takes the size's width and every other attribute its height. Example:
            // size().equalTo(Size{100, 40}) gives width 100 and height 40.
            double v = a == LayoutAttribute::Width ? m_sizeTarget->width : m_sizeTarget->height;
            c = LayoutConstraint::make(m_view, a, m_relation, nullptr, LayoutAttribute::NotAnAttribute, 1, v + constant);
        } else if (m_constantTarget) {
            // A number sets a size directly. For a position it becomes an offset from the
            // superview's same attribute. Example: top().equalTo(20) gives top = superview.top ×
            // multiplier + 20.
            if (isSizeAttribute(a)) {
                c = LayoutConstraint::make(m_view, a, m_relation, nullptr, LayoutAttribute::NotAnAttribute, 1,
                                           *m_constantTarget + constant);
            } else {
                double v = *m_constantTarget;
                c = LayoutConstraint::make(m_view, a, m_relation, m_view->superview(), a, m_multiplier, v + constant);
            }
        } else {
            // With no target at all, an attribute relates to the same attribute of the superview.
            View* other = m_otherView ? m_otherView : m_view->superview();
            c = LayoutConstraint::make(m_view, a, m_relation, other, a, m_multiplier, constant);
        }
        c->setPriority(m_priority);
        c->setIdentifier(kMadeTag);
        out.push_back(c);
    }
    return out;
}

ConstraintItem& ConstraintMaker::item()
{
    // Items are held through unique_ptr, so the reference returned for chaining stays valid when
    // the vector reallocates on later items.
    m_items.push_back(std::unique_ptr<ConstraintItem>(new ConstraintItem(m_view)));
    return *m_items.back();
}

std::vector<ConstraintPtr> ConstraintMaker::build() const
{
    std::vector<ConstraintPtr> out;
    for (auto& item : m_items)
        for (auto& c : item->build())
            out.push_back(c);
    return out;
}

std::vector<ConstraintPtr> makeConstraints(View& view, const std::function<void(ConstraintMaker&)>& block)
{
    ConstraintMaker maker(view);
    block(maker);
    auto cs = maker.build();
    // Autoresizing translation is turned off before activation.
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate(cs);
    return cs;
}

// Only tagged constraints in view.constraints() are deactivated; constraints made by other means
// stay active.
std::vector<ConstraintPtr> remakeConstraints(View& view, const std::function<void(ConstraintMaker&)>& block)
{
    std::vector<ConstraintPtr> old;
    for (auto& c : view.constraints())
        if (c->identifier() == kMadeTag)
            old.push_back(c);
    LayoutConstraint::deactivate(old);
    return makeConstraints(view, block);
}

std::vector<ConstraintPtr> updateConstraints(View& view, const std::function<void(ConstraintMaker&)>& block)
{
    ConstraintMaker maker(view);
    block(maker);
    std::vector<ConstraintPtr> result;
    auto existing = view.constraints();
    for (auto& c : maker.build()) {
        ConstraintPtr match;
        // A match needs the same first attribute, relation, second item, second attribute,
        // multiplier and priority; if several existing constraints match, the last one found is
        // used.
        for (auto& e : existing)
            if (e->identifier() == kMadeTag && e->firstAttribute() == c->firstAttribute() && e->relation() == c->relation() &&
                e->secondItem() == c->secondItem() && e->secondAttribute() == c->secondAttribute() &&
                e->multiplier() == c->multiplier() && e->priority() == c->priority())
                match = e;
        // A matched constraint keeps its identity and gets only the new constant; an unmatched new
        // one is activated as built.
        if (match) {
            match->setConstant(c->constant());
            result.push_back(match);
        } else {
            c->setActive(true);
            result.push_back(c);
        }
    }
    return result;
}

} // namespace host::ui
