#pragma once
// A layer filled with an axial gradient between colours at locations (0...1 along the line from
// startPoint to endPoint, both in unit coordinates of the bounds).
#include "host/ui/Layer.h"

#include <vector>

namespace host::ui {

class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> create() { return std::make_shared<GradientLayer>(); }

    const std::vector<Color>& colors() const { return m_colors; }
    void setColors(std::vector<Color> colors) { m_colors = std::move(colors); }
    // Empty: evenly spread.
    const std::vector<double>& locations() const { return m_locations; }
    void setLocations(std::vector<double> locations) { m_locations = std::move(locations); }
    const Point& startPoint() const { return m_start; }
    void setStartPoint(Point p) { m_start = p; }
    const Point& endPoint() const { return m_end; }
    void setEndPoint(Point p) { m_end = p; }

    void drawInContext(GraphicsContext& context) const override;

private:
    std::vector<Color> m_colors;
    std::vector<double> m_locations;
    Point m_start{0.5, 0};
    Point m_end{0.5, 1};
};

} // namespace host::ui
