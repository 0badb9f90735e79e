/*
 * Builds and manages layout constraints and turns anchors into constraints. LayoutConstraint::make
 * returns an inactive constraint. setActive(true) registers it with both views and puts an owning
 * pointer in the first view's m_ownedConstraints, which keeps it alive while active. Deactivation
 * or itemDestroyed undoes that registration. setConstant and setPriority request new layout only
 * while the constraint is active.
 */
#include "host/ui/LayoutConstraint.h"

#include "host/ui/LayoutAnchor.h"
#include "host/ui/View.h"

#include <algorithm>
#include <cstdio>

namespace host::ui {

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(View* first, LayoutAttribute firstAttribute,
                                                         LayoutRelation relation, View* second,
                                                         LayoutAttribute secondAttribute, double multiplier,
                                                         double constant)
{
    std::shared_ptr<LayoutConstraint> c(new LayoutConstraint());
    c->m_first = first;
    c->m_firstAttribute = firstAttribute;
    c->m_relation = relation;
    c->m_second = second;
    // A constraint with no second view always records NotAnAttribute as its second attribute, so
    // "width == 40" carries no stale attribute.
    c->m_secondAttribute = second ? secondAttribute : LayoutAttribute::NotAnAttribute;
    c->m_multiplier = multiplier;
    c->m_constant = constant;
    return c;
}

LayoutConstraint::~LayoutConstraint()
{
    // Only active constraints are registered with their views, so an inactive one has nothing to
    // unregister.
    if (m_active) {
        if (m_first)
            m_first->unregisterConstraint(this);
        if (m_second)
            m_second->unregisterConstraint(this);
    }
}

void LayoutConstraint::invalidateLayout() const
{
    // Each item and its superview are marked, because frames are resolved when the superview lays
    // out its subviews.
    for (View* v : {m_first, m_second}) {
        if (!v)
            continue;
        v->setNeedsLayout();
        if (v->superview())
            v->superview()->setNeedsLayout();
    }
}

void LayoutConstraint::setConstant(double constant)
{
    // An unchanged constant returns early and schedules no layout pass.
    if (constant == m_constant)
        return;
    m_constant = constant;
    if (m_active)
        invalidateLayout();
}

void LayoutConstraint::setPriority(double priority)
{
    // Priorities are kept within 1...1000: 2000 becomes 1000 (Required) and 0 becomes 1.
    m_priority = std::clamp(priority, 1.0, 1000.0);
    if (m_active)
        invalidateLayout();
}

void LayoutConstraint::setActive(bool active)
{
    // A constraint whose first item is null, or was cleared by itemDestroyed, can never be
    // activated. Asking for the current state does nothing.
    if (active == m_active || !m_first)
        return;
    // This holds a reference so the constraint outlives being erased from the first view's owned
    // list below.
    auto self = shared_from_this();
    if (active) {
        m_active = true;
        // While active, the first view's list owns the constraint, so callers may drop their own
        // pointer.
        m_first->m_ownedConstraints.push_back(self);
        m_first->registerConstraint(this);
        // When both items are the same view, it is registered only once.
        if (m_second && m_second != m_first)
            m_second->registerConstraint(this);
        // As the application's layout helpers do: a view placed by constraints no longer keeps its frame.
        m_first->setTranslatesAutoresizingMaskIntoConstraints(false);
        invalidateLayout();
    } else {
        invalidateLayout();
        m_active = false;
        m_first->unregisterConstraint(this);
        if (m_second)
            m_second->unregisterConstraint(this);
        // Erasing the view's owning pointer comes last; self keeps the object valid until the
        // method returns.
        std::erase(m_first->m_ownedConstraints, self);
    }
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    // Null entries are skipped. Each constraint is activated in the order of the vector.
    for (auto& c : constraints)
        if (c)
            c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (auto& c : constraints)
        if (c)
            c->setActive(false);
}

// The priority is clamped as in setPriority, and the same object is returned for chaining.
std::shared_ptr<LayoutConstraint> LayoutConstraint::withPriority(double priority)
{
    setPriority(priority);
    return shared_from_this();
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::withIdentifier(std::string id)
{
    m_identifier = std::move(id);
    return shared_from_this();
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::activated()
{
    setActive(true);
    return shared_from_this();
}

void LayoutConstraint::itemDestroyed(View* view)
{
    // This keeps the constraint alive while the surviving view's owned list may drop its pointer.
    auto self = shared_from_this();
    if (m_active) {
        m_active = false;
        // The view being destroyed is not touched. Only the other item is unregistered and its
        // superview is marked for layout.
        if (m_first && m_first != view)
            m_first->unregisterConstraint(this);
        if (m_second && m_second != view)
            m_second->unregisterConstraint(this);
        if (m_first && m_first != view)
            std::erase(m_first->m_ownedConstraints, self);
        for (View* v : {m_first, m_second})
            if (v && v != view && v->superview())
                v->superview()->setNeedsLayout();
    }
    // Pointers to the destroyed view are cleared. If the first item is gone, any later setActive
    // call returns early.
    if (m_first == view)
        m_first = nullptr;
    if (m_second == view)
        m_second = nullptr;
}

static const char* name(LayoutAttribute a)
{
    switch (a) {
    case LayoutAttribute::Left: return "left";
    case LayoutAttribute::Right: return "right";
    case LayoutAttribute::Top: return "top";
    case LayoutAttribute::Bottom: return "bottom";
    case LayoutAttribute::Leading: return "leading";
    case LayoutAttribute::Trailing: return "trailing";
    case LayoutAttribute::Width: return "width";
    case LayoutAttribute::Height: return "height";
    case LayoutAttribute::CenterX: return "centerX";
    case LayoutAttribute::CenterY: return "centerY";
    case LayoutAttribute::FirstBaseline: return "firstBaseline";
    case LayoutAttribute::LastBaseline: return "lastBaseline";
    case LayoutAttribute::NotAnAttribute: return "-";
    }
    // This is reached only for a value outside the enumerators listed.
    return "?";
}

std::string LayoutConstraint::description() const
{
    auto item = [](View* v) { return v ? v->typeName() : std::string("nil"); };
    const char* rel = m_relation == LayoutRelation::Equal ? "==" : m_relation == LayoutRelation::LessThanOrEqual ? "<=" : ">=";
    // snprintf truncates a description longer than 255 characters instead of overrunning the
    // buffer.
    char buf[256];
    // An example with a second item: "View.left == View.left * 1 + 15 @1000". Without one, the
    // multiplier is omitted: "View.width == 40 @1000".
    if (m_second)
        std::snprintf(buf, sizeof buf, "%s.%s %s %s.%s * %g + %g @%g", item(m_first).c_str(), name(m_firstAttribute), rel,
                      item(m_second).c_str(), name(m_secondAttribute), m_multiplier, m_constant, m_priority);
    else
        std::snprintf(buf, sizeof buf, "%s.%s %s %g @%g", item(m_first).c_str(), name(m_firstAttribute), rel, m_constant,
                      m_priority);
    return buf;
}

// --- anchors ---

ConstraintPtr LayoutAnchor::make(LayoutRelation relation, const LayoutAnchor* other, double multiplier, double constant) const
{
    // With no other anchor, both the second view and its attribute are empty, which gives a
    // constant-only constraint.
    auto c = LayoutConstraint::make(m_view, m_attribute, relation, other ? other->m_view : nullptr,
                                    other ? other->m_attribute : LayoutAttribute::NotAnAttribute, multiplier, constant);
    // Guide kinds are set here because LayoutConstraint::make takes none. A constant-only
    // constraint keeps the View guide as its second guide.
    c->m_firstGuide = m_guide;
    if (other)
        c->m_secondGuide = other->m_guide;
    return c;
}

// The two-argument forms use a multiplier of 1.
ConstraintPtr LayoutAnchor::constraintEqualTo(const LayoutAnchor& other, double constant) const
{
    return make(LayoutRelation::Equal, &other, 1, constant);
}
ConstraintPtr LayoutAnchor::constraintGreaterThanOrEqualTo(const LayoutAnchor& other, double constant) const
{
    return make(LayoutRelation::GreaterThanOrEqual, &other, 1, constant);
}
ConstraintPtr LayoutAnchor::constraintLessThanOrEqualTo(const LayoutAnchor& other, double constant) const
{
    return make(LayoutRelation::LessThanOrEqual, &other, 1, constant);
}
ConstraintPtr LayoutAnchor::constraintEqualTo(const LayoutAnchor& other, double multiplier, double constant) const
{
    return make(LayoutRelation::Equal, &other, multiplier, constant);
}
ConstraintPtr LayoutAnchor::constraintGreaterThanOrEqualTo(const LayoutAnchor& other, double multiplier, double constant) const
{
    return make(LayoutRelation::GreaterThanOrEqual, &other, multiplier, constant);
}
ConstraintPtr LayoutAnchor::constraintLessThanOrEqualTo(const LayoutAnchor& other, double multiplier, double constant) const
{
    return make(LayoutRelation::LessThanOrEqual, &other, multiplier, constant);
}
// The constant forms compare against the constant alone, for example width == 40.
ConstraintPtr LayoutAnchor::constraintEqualToConstant(double constant) const
{
    return make(LayoutRelation::Equal, nullptr, 1, constant);
}
ConstraintPtr LayoutAnchor::constraintGreaterThanOrEqualToConstant(double constant) const
{
    return make(LayoutRelation::GreaterThanOrEqual, nullptr, 1, constant);
}
ConstraintPtr LayoutAnchor::constraintLessThanOrEqualToConstant(double constant) const
{
    return make(LayoutRelation::LessThanOrEqual, nullptr, 1, constant);
}

} // namespace host::ui
