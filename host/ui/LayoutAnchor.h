#pragma once
// One edge, centre or dimension of a view (or of its safe area or margins), from which constraints are
// made: a->leftAnchor().constraintEqualTo(b->leftAnchor(), 15). The constraints come back inactive,
// as the platform makes them; activate them with LayoutConstraint::activate or ->activated().
#include "host/ui/LayoutConstraint.h"

namespace host::ui {

class LayoutAnchor {
public:
    LayoutAnchor(View* view, LayoutAttribute attribute, LayoutGuideKind guide = LayoutGuideKind::View)
        : m_view(view), m_attribute(attribute), m_guide(guide)
    {
    }

    View* view() const { return m_view; }
    LayoutAttribute attribute() const { return m_attribute; }
    LayoutGuideKind guide() const { return m_guide; }
    bool isDimension() const { return m_attribute == LayoutAttribute::Width || m_attribute == LayoutAttribute::Height; }

    ConstraintPtr constraintEqualTo(const LayoutAnchor& other, double constant = 0) const;
    ConstraintPtr constraintGreaterThanOrEqualTo(const LayoutAnchor& other, double constant = 0) const;
    ConstraintPtr constraintLessThanOrEqualTo(const LayoutAnchor& other, double constant = 0) const;

    // Dimension anchors (width, height) only: multiples of another dimension and constants.
    ConstraintPtr constraintEqualTo(const LayoutAnchor& other, double multiplier, double constant) const;
    ConstraintPtr constraintGreaterThanOrEqualTo(const LayoutAnchor& other, double multiplier, double constant) const;
    ConstraintPtr constraintLessThanOrEqualTo(const LayoutAnchor& other, double multiplier, double constant) const;
    ConstraintPtr constraintEqualToConstant(double constant) const;
    ConstraintPtr constraintGreaterThanOrEqualToConstant(double constant) const;
    ConstraintPtr constraintLessThanOrEqualToConstant(double constant) const;

private:
    ConstraintPtr make(LayoutRelation relation, const LayoutAnchor* other, double multiplier, double constant) const;
    View* m_view;
    LayoutAttribute m_attribute;
    LayoutGuideKind m_guide;
};

// The safe area or margins of a view as anchors.
class LayoutGuide {
public:
    LayoutGuide(View* view, LayoutGuideKind kind) : m_view(view), m_kind(kind) {}
    LayoutAnchor leftAnchor() const { return {m_view, LayoutAttribute::Left, m_kind}; }
    LayoutAnchor rightAnchor() const { return {m_view, LayoutAttribute::Right, m_kind}; }
    LayoutAnchor leadingAnchor() const { return {m_view, LayoutAttribute::Leading, m_kind}; }
    LayoutAnchor trailingAnchor() const { return {m_view, LayoutAttribute::Trailing, m_kind}; }
    LayoutAnchor topAnchor() const { return {m_view, LayoutAttribute::Top, m_kind}; }
    LayoutAnchor bottomAnchor() const { return {m_view, LayoutAttribute::Bottom, m_kind}; }
    LayoutAnchor widthAnchor() const { return {m_view, LayoutAttribute::Width, m_kind}; }
    LayoutAnchor heightAnchor() const { return {m_view, LayoutAttribute::Height, m_kind}; }
    LayoutAnchor centerXAnchor() const { return {m_view, LayoutAttribute::CenterX, m_kind}; }
    LayoutAnchor centerYAnchor() const { return {m_view, LayoutAttribute::CenterY, m_kind}; }
    View* owningView() const { return m_view; }

private:
    View* m_view;
    LayoutGuideKind m_kind;
};

} // namespace host::ui
