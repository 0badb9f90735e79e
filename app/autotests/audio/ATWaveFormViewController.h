#pragma once
// The oscilloscope: draws the three pages of the tone detector's waveform history over a textured
// background (the current page at alpha 2/3, the previous at 1/3, the oldest invisible), on the GL
// stand-in. Main thread; the history is read while the audio thread writes it (its pages are atomics).
#include "host/ui/GLKit.h"

#include <memory>
#include <vector>

// The rendering context with the clear colour and the GL calls the oscilloscope uses.
class AGLKContext : public host::ui::EAGLContext {
public:
    using EAGLContext::EAGLContext;
    const std::array<float, 4>& clearColor() const { return m_clearColor; }
    void setClearColor(const std::array<float, 4>& color);
    void clear(unsigned mask);
    void enable(unsigned capability);
    void disable(unsigned capability);
    void setBlendSourceFunction(unsigned source, unsigned destination);
    void setLineWidth(float width);

private:
    std::array<float, 4> m_clearColor{0, 0, 0, 0};
};

// A vertex attribute in client memory.
class ATVertexAttribArray {
public:
    explicit ATVertexAttribArray(int stride) : m_stride(stride) {}
    int stride() const { return m_stride; }
    void prepareToDrawWithAttrib(int index, int numberOfCoordinates, const void* data);
    void drawArrayWithMode(unsigned mode, int startVertexIndex, int numberOfVertices);

private:
    int m_stride;
};

class ATWaveFormViewController : public host::ui::GLKViewController {
public:
    static constexpr int kOscilVertices = 10240;
    ~ATWaveFormViewController() override;

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void glkViewDrawInRect(host::ui::GLKView& view, const host::ui::Rect& rect) override;

    const std::shared_ptr<host::ui::GLKBaseEffect>& baseEffect() const { return m_baseEffect; }

private:
    std::shared_ptr<host::ui::GLKBaseEffect> m_baseEffect;
    std::shared_ptr<host::ui::GLKBaseEffect> m_lineEffect;
    std::vector<float> m_vertexBuffer;                  // the background quad: 6 × (x, y, z, s, t)
    std::unique_ptr<ATVertexAttribArray> m_vertexAttribArray;
    std::vector<float> m_oscilLine;                     // 10240 × (x, y), allocated once
};
