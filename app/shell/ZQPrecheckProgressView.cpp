/*
 * Draws a bar layer whose width is the screen width scaled by current over max, and a
 * right-aligned "current/max" label. The constructor gives the bar a fixed height of 18. Later
 * setCurrentProgress calls animate the bar to the view's own height at that moment.
 */
#include "app/shell/ZQPrecheckProgressView.h"

#include "app/sharedui/ColorCategory.h"
#include "host/graphics/Font.h"
#include "host/ui/Screen.h"

#include <fmt/format.h>

#include <algorithm>

using namespace host::ui;

namespace {

double fraction(unsigned current, unsigned max)
{
    // A max of zero gives an empty bar, and a current above max is capped at full. For example, 7
    // of 5 fills the whole width while the label still reads 7/5.
    return max == 0 ? 0.0 : std::min(static_cast<double>(current) / max, 1.0);
}

} // namespace

ZQPrecheckProgressView::ZQPrecheckProgressView(unsigned maxProgress, unsigned currentProgress)
    : m_maxProgress(maxProgress), m_currentProgress(currentProgress)
{
    m_progressLayer = Layer::create();
    m_progressLayer->setBackgroundColor(Color::green());
    m_progressLayer->setFrame({{0, 0}, {fraction(currentProgress, maxProgress) * Screen::main().width(), 18}});
    layer()->insertSublayer(m_progressLayer, 0);
    m_desLabel = Label::create();
    m_desLabel->setFont(Font::system(12));
    m_desLabel->setTextColor(ColorCategory::zq_colorWithHexString("#999999"));
    m_desLabel->setText(fmt::format("{}/{}", currentProgress, maxProgress));
    addSubview(m_desLabel);
}

void ZQPrecheckProgressView::setMaxProgress(unsigned maxProgress)
{
    m_maxProgress = maxProgress;
    // Resetting to 1 also redraws the label with the new maximum.
    setCurrentProgress(1);
}

void ZQPrecheckProgressView::setCurrentProgress(unsigned currentProgress)
{
    m_currentProgress = currentProgress;
    const double width = fraction(currentProgress, m_maxProgress) * Screen::main().width();
    const double height = bounds().size.height;
    auto bar = m_progressLayer;
    View::animate(0.2, [bar, width, height] { bar->setFrame({{0, 0}, {width, height}}); });
    m_desLabel->setText(fmt::format("{}/{}", currentProgress, m_maxProgress));
    setNeedsLayout();
}

void ZQPrecheckProgressView::layoutSubviews()
{
    View::layoutSubviews();
    Size size = m_desLabel->sizeThatFits({bounds().size.width, bounds().size.height});
    // The label is sized to fit its text, placed 12 points from the right edge and centred
    // vertically.
    m_desLabel->setFrame({{bounds().size.width - 12 - size.width, (bounds().size.height - size.height) / 2}, size});
}
