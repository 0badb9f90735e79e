#pragma once
// A slider: a value between a minimum and a maximum set by dragging along the track (ValueChanged while
// dragging when continuous, else once on release).
#include "host/ui/Control.h"

namespace host::ui {

class Slider : public Control {
public:
    Slider();
    explicit Slider(const Rect& frame);

    double value() const { return m_value; }
    void setValue(double value, bool animated = false);
    double minimumValue() const { return m_min; }
    void setMinimumValue(double v);
    double maximumValue() const { return m_max; }
    void setMaximumValue(double v);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }
    const std::optional<Color>& minimumTrackTintColor() const { return m_minTint; }
    void setMinimumTrackTintColor(std::optional<Color> c) { m_minTint = c; }
    const std::optional<Color>& maximumTrackTintColor() const { return m_maxTint; }
    void setMaximumTrackTintColor(std::optional<Color> c) { m_maxTint = c; }

    // The value at a point along the track (view coordinates).
    double valueAt(Point point) const;

    Size intrinsicContentSize() const override { return {kNoIntrinsicMetric, 31}; }
    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch* touch, const Event* event) override;
    void draw(GraphicsContext& context, const Rect& rect) const override;

private:
    void track(const Touch& touch);
    double m_value = 0;
    double m_min = 0;
    double m_max = 1;
    bool m_continuous = true;
    bool m_changed = false;
    std::optional<Color> m_minTint;
    std::optional<Color> m_maxTint;
};

} // namespace host::ui
