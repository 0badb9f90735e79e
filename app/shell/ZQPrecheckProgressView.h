#pragma once
// The questionnaire's progress: a green bar across the screen's width in proportion current / max,
// and "current/max" at the right.
#include "host/ui/Label.h"
#include "host/ui/Layer.h"
#include "host/ui/View.h"

#include <memory>

class ZQPrecheckProgressView : public host::ui::View {
public:
    ZQPrecheckProgressView(unsigned maxProgress, unsigned currentProgress);
    static std::shared_ptr<ZQPrecheckProgressView> initWithMaxProgress(unsigned maxProgress, unsigned currentProgress)
    {
        return std::make_shared<ZQPrecheckProgressView>(maxProgress, currentProgress);
    }

    unsigned maxProgress() const { return m_maxProgress; }
    // Keeps the maximum and starts again at 1.
    void setMaxProgress(unsigned maxProgress);
    unsigned currentProgress() const { return m_currentProgress; }
    // The bar moves (0.2 s) to min(n / max, 1) of the screen's width.
    void setCurrentProgress(unsigned currentProgress);

    const std::shared_ptr<host::ui::Layer>& progressLayer() const { return m_progressLayer; }
    const std::shared_ptr<host::ui::Label>& desLabel() const { return m_desLabel; }

    void layoutSubviews() override;

private:
    unsigned m_maxProgress;
    unsigned m_currentProgress;
    std::shared_ptr<host::ui::Layer> m_progressLayer;
    std::shared_ptr<host::ui::Label> m_desLabel;
};
