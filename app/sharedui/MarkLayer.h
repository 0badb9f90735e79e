#pragma once
// A layer that strokes a red oval. It keeps an oval rectangle; when one is set the oval is inscribed
// in it, otherwise in the layer's own bounds.
#include "host/ui/Layer.h"

#include <memory>
#include <optional>

class MarkLayer : public host::ui::Layer {
public:
    static std::shared_ptr<MarkLayer> create() { return std::make_shared<MarkLayer>(); }

    const host::ui::Rect& ovalRect() const { return m_ovalRect; }
    void setOvalRect(const host::ui::Rect& rect) { m_ovalRect = rect; }

    void drawInContext(host::ui::GraphicsContext& context) const override;

private:
    host::ui::Rect m_ovalRect;
};
