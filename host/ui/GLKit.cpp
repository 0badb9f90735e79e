/*
 * Records GL-style calls on the current context as drawing commands and paints them with a
 * GraphicsContext. The current context is per thread; each gl function is a no-op when none is
 * set. GLKView::draw makes its own context current, clears the command list, lets the delegate
 * issue calls, restores the previous context, then maps each command from clip space to view
 * coordinates and paints it. A delegate must call prepareToDraw on an effect and point the
 * position attribute at its vertices before glDrawArrays records anything.
 */
#include "host/ui/GLKit.h"

#include "host/graphics/BezierPath.h"
#include "host/graphics/GraphicsContext.h"

#include <algorithm>
#include <cstring>

namespace host::ui {

namespace {
thread_local EAGLContext* t_current = nullptr;
}

EAGLContext* EAGLContext::currentContext() { return t_current; }

// Always succeeds; null is accepted and turns every gl call into a no-op.
bool EAGLContext::setCurrentContext(EAGLContext* context)
{
    t_current = context;
    return true;
}

void GLKBaseEffect::prepareToDraw()
{
    // Only a pointer is kept, and it stays in the context across frames; glDrawArrays copies the
    // effect's matrix, colour and texture when it is called.
    if (auto* c = EAGLContext::currentContext())
        c->effect = this;
}

void glClearColor(float r, float g, float b, float a)
{
    if (auto* c = EAGLContext::currentContext())
        c->clearColor = Color(r, g, b, a);
}

void glClear(unsigned mask)
{
    auto* c = EAGLContext::currentContext();
    // Only the colour bit is recorded; the command captures the clear colour at call time, so a
    // later glClearColor does not change it.
    if (c && (mask & GL_COLOR_BUFFER_BIT))
        c->commands.push_back({EAGLContext::Command::Kind::Clear, c->clearColor, {}, nullptr, 1});
}

void glEnable(unsigned cap)
{
    // GL_BLEND is the only capability tracked; others are ignored.
    if (auto* c = EAGLContext::currentContext(); c && cap == GL_BLEND)
        c->blend = true;
}

void glDisable(unsigned cap)
{
    if (auto* c = EAGLContext::currentContext(); c && cap == GL_BLEND)
        c->blend = false;
}

// The blend factors are ignored; blending only decides whether a colour keeps its alpha.
void glBlendFunc(unsigned, unsigned) {}

void glLineWidth(float width)
{
    if (auto* c = EAGLContext::currentContext())
        c->lineWidth = width;
}

// Only the buffer name is stored; glDrawArrays reads vertices through the attribute's data
// pointer.
void glBindBuffer(unsigned, unsigned buffer)
{
    if (auto* c = EAGLContext::currentContext())
        c->boundBuffer = buffer;
}

void glEnableVertexAttribArray(int index)
{
    // Eight attribute slots; an index outside 0..7 is ignored.
    if (auto* c = EAGLContext::currentContext(); c && index >= 0 && index < 8)
        c->attribs[static_cast<std::size_t>(index)].enabled = true;
}

void glVertexAttribPointer(int index, int size, bool, int stride, const void* data)
{
    auto* c = EAGLContext::currentContext();
    if (!c || index < 0 || index >= 8)
        return;
    // The pointer is stored, not the data, so the vertices must still be readable when
    // glDrawArrays runs; setting a pointer also enables the slot, and normalized is ignored.
    c->attribs[static_cast<std::size_t>(index)] = {true, size, stride, static_cast<const std::uint8_t*>(data)};
}

void glDrawArrays(unsigned mode, int first, int count)
{
    auto* c = EAGLContext::currentContext();
    if (!c || !c->effect || count <= 0)
        return;
    const auto& position = c->attribs[kGLKVertexAttribPosition];
    // Only x and y are read, so a position needs at least two components.
    if (!position.enabled || !position.data || position.size < 2)
        return;
    const auto& m = c->effect->modelviewMatrix;
    // Stride 0 means tightly packed: two float components give 8 bytes per vertex.
    const int stride = position.stride ? position.stride : position.size * static_cast<int>(sizeof(float));
    // GL_TRIANGLES becomes a filled quad; every other mode, line strips included, becomes a
    // stroked line.
    EAGLContext::Command command{mode == GL_TRIANGLES ? EAGLContext::Command::Kind::Quad : EAGLContext::Command::Kind::Line,
                                 c->effect->useConstantColor ? c->effect->constantColor : Color(1, 1, 1, 1),
                                 {},
                                 c->effect->texture2d0Enabled ? c->effect->texture2d0 : nullptr,
                                 c->lineWidth};
    // Without blending the colour is drawn opaque.
    if (!c->blend)
        command.color = command.color.withAlpha(1);
    command.points.reserve(static_cast<std::size_t>(count));
    for (int i = first; i < first + count; ++i) {
        float v[2];
        // Copies the two floats of vertex i from byte i * stride, which also works when that
        // offset is not float-aligned.
        std::memcpy(v, position.data + static_cast<std::ptrdiff_t>(i) * stride, sizeof v);
        // Applies the x and y rows of the column-major matrix with its translation in m[12] and
        // m[13]; z and w are dropped. With identity and m[12] = 0.5, vertex (0, 0) lands at (0.5,
        // 0).
        command.points.push_back({m[0] * v[0] + m[4] * v[1] + m[12], m[1] * v[0] + m[5] * v[1] + m[13]});
    }
    c->commands.push_back(std::move(command));
}

void GLKView::draw(GraphicsContext& g, const Rect&) const
{
    if (!m_context)
        return;
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // The previous context is restored after the delegate draws, so the caller's current context
    // is left unchanged.
    EAGLContext* previous = EAGLContext::currentContext();
    EAGLContext::setCurrentContext(m_context.get());
    m_context->commands.clear();
    delegate->glkViewDrawInRect(const_cast<GLKView&>(*this), bounds());
    EAGLContext::setCurrentContext(previous);
    const double w = bounds().size.width, h = bounds().size.height;
    // Clip space maps onto the bounds with y flipped: (-1, 1) gives (0, 0), (1, -1) gives (w, h),
    // and (0, 0) gives the centre.
    auto toView = [w, h](Point p) { return Point{(p.x + 1) / 2 * w, (1 - p.y) / 2 * h}; };
    for (const auto& cmd : m_context->commands) {
        switch (cmd.kind) {
        case EAGLContext::Command::Kind::Clear:
            g.setFillColor(cmd.color);
            g.fillRect(bounds());
            break;
        case EAGLContext::Command::Kind::Quad: {
            // The quad is the bounding box of all its points, whatever triangles they form; a
            // textured quad ignores the colour and stretches the image over that box.
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            for (auto p : cmd.points) {
                auto v = toView(p);
                x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
            }
            const Rect r{{x0, y0}, {x1 - x0, y1 - y0}};
            if (cmd.texture) {
                g.drawImage(*cmd.texture, r);
            } else {
                g.setFillColor(cmd.color);
                g.fillRect(r);
            }
            break;
        }
        case EAGLContext::Command::Kind::Line: {
            // Fully transparent lines are skipped; count > 0 in glDrawArrays guarantees at least
            // one point for front().
            if (cmd.color.a <= 0)
                break;
            BezierPath path;
            path.moveTo(toView(cmd.points.front()));
            for (std::size_t i = 1; i < cmd.points.size(); ++i)
                path.addLineTo(toView(cmd.points[i]));
            g.setStrokeColor(cmd.color);
            g.setLineWidth(cmd.lineWidth);
            g.strokePathWithContextSettings(path);
            break;
        }
        }
    }
}

// The view starts with no context or delegate, so draw paints nothing until both are set.
void GLKViewController::loadView() { setView(std::make_shared<GLKView>()); }

std::shared_ptr<GLKView> GLKViewController::glkView() { return std::dynamic_pointer_cast<GLKView>(view()); }

} // namespace host::ui
