#pragma once
// A stand-in for the few OpenGL ES and GLKit calls the application's oscilloscope makes, drawn with
// cairo: a context (clear colour, blending, line width, vertex attributes from client memory or a
// buffer), base effects (a model-view matrix, one texture or a constant colour), a GL view whose
// delegate draws each frame, and its view controller. Triangles draw their texture into the
// rectangle they cover (the background quad); line strips are stroked. Main thread.
#include "host/graphics/Image.h"
#include "host/ui/View.h"
#include "host/ui/ViewController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace host::ui {

inline constexpr unsigned GL_COLOR_BUFFER_BIT = 0x4000;
inline constexpr unsigned GL_BLEND = 0x0BE2;
inline constexpr unsigned GL_SRC_ALPHA = 0x0302;
inline constexpr unsigned GL_ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr unsigned GL_LINE_STRIP = 0x0003;
inline constexpr unsigned GL_TRIANGLES = 0x0004;
inline constexpr unsigned GL_ARRAY_BUFFER = 0x8892;
inline constexpr unsigned GL_STATIC_DRAW = 0x88E4;
inline constexpr unsigned GL_TEXTURE_2D = 0x0DE1;
inline constexpr int kGLKVertexAttribPosition = 0;
inline constexpr int kGLKVertexAttribTexCoord0 = 3;
inline constexpr int kEAGLRenderingAPIOpenGLES2 = 2;

class GLKBaseEffect {
public:
    // Column-major 4x4; identity by default.
    std::array<float, 16> modelviewMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ImagePtr texture2d0;   // the first texture (name and target stand for the image itself)
    bool texture2d0Enabled = false;
    bool useConstantColor = false;
    Color constantColor = Color(1, 1, 1, 1);
    // Makes this effect the one the next draws use.
    void prepareToDraw();
};

class EAGLContext {
public:
    explicit EAGLContext(int api = kEAGLRenderingAPIOpenGLES2) : m_api(api) {}
    virtual ~EAGLContext() = default;
    int api() const { return m_api; }
    static EAGLContext* currentContext();
    static bool setCurrentContext(EAGLContext* context);

    // What a frame drew, in view coordinates of a w x h drawable.
    struct Command {
        enum class Kind { Clear, Quad, Line } kind;
        Color color;
        std::vector<Point> points; // clip space (-1..1), after the model-view matrix
        ImagePtr texture;
        double lineWidth = 1;
    };
    std::vector<Command> commands;

    // GL state.
    Color clearColor{0, 0, 0, 0};
    bool blend = false;
    double lineWidth = 1;
    unsigned boundBuffer = 0;
    struct Attrib {
        bool enabled = false;
        int size = 0;
        int stride = 0;
        const std::uint8_t* data = nullptr;
    };
    std::array<Attrib, 8> attribs{};
    const GLKBaseEffect* effect = nullptr;

private:
    int m_api;
};

// The GL calls, on the current context.
void glClearColor(float r, float g, float b, float a);
void glClear(unsigned mask);
void glEnable(unsigned cap);
void glDisable(unsigned cap);
void glBlendFunc(unsigned source, unsigned destination);
void glLineWidth(float width);
void glBindBuffer(unsigned target, unsigned buffer);
void glEnableVertexAttribArray(int index);
void glVertexAttribPointer(int index, int size, bool normalized, int stride, const void* data);
void glDrawArrays(unsigned mode, int first, int count);

class GLKView;
class GLKViewDelegate {
public:
    virtual ~GLKViewDelegate() = default;
    virtual void glkViewDrawInRect(GLKView& view, const Rect& rect) = 0;
};

class GLKView : public View {
public:
    explicit GLKView(const Rect& frame = {}) : View(frame) {}
    const std::shared_ptr<EAGLContext>& context() const { return m_context; }
    void setContext(std::shared_ptr<EAGLContext> context) { m_context = std::move(context); }
    void setDelegate(std::weak_ptr<GLKViewDelegate> delegate) { m_delegate = std::move(delegate); }
    // One frame: the delegate draws into the context, and the frame is painted.
    void draw(GraphicsContext& context, const Rect& rect) const override;

private:
    std::shared_ptr<EAGLContext> m_context;
    std::weak_ptr<GLKViewDelegate> m_delegate;
};

class GLKViewController : public ViewController, public GLKViewDelegate {
public:
    void loadView() override;
    std::shared_ptr<GLKView> glkView();
};

} // namespace host::ui
