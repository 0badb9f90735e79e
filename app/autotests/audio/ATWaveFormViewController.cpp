/*
 * Draws the oscilloscope with OpenGL ES 2. viewWillAppear creates the context, a textured effect
 * for the background and a constant-colour effect for the traces, plus the vertex data.
 * glkViewDrawInRect draws the background quad, then one line strip for each history page that
 * ATFftAnalysis::shared() currently has. viewWillDisappear releases the context and effects, after
 * which drawing returns early because m_baseEffect is null. AGLKContext and ATVertexAttribArray
 * only forward to GL calls.
 */
#include "app/autotests/audio/ATWaveFormViewController.h"

#include "app/autotests/audio/ATFftAnalysis.h"
#include "app/sharedui/ColorfulImage.h"

using namespace host::ui;

// A copy is kept so clearColor() can report the colour without querying GL.
void AGLKContext::setClearColor(const std::array<float, 4>& color)
{
    m_clearColor = color;
    glClearColor(color[0], color[1], color[2], color[3]);
}

void AGLKContext::clear(unsigned mask) { glClear(mask); }
void AGLKContext::enable(unsigned capability) { glEnable(capability); }
void AGLKContext::disable(unsigned capability) { glDisable(capability); }
void AGLKContext::setBlendSourceFunction(unsigned source, unsigned destination) { glBlendFunc(source, destination); }
void AGLKContext::setLineWidth(float width) { glLineWidth(width); }

// Unbinding the array buffer makes GL read data as a pointer into client memory; a stride of 0
// means tightly packed vertices.
void ATVertexAttribArray::prepareToDrawWithAttrib(int index, int numberOfCoordinates, const void* data)
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, numberOfCoordinates, false, m_stride, data);
}

void ATVertexAttribArray::drawArrayWithMode(unsigned mode, int startVertexIndex, int numberOfVertices)
{
    glDrawArrays(mode, startVertexIndex, numberOfVertices);
}

namespace {

// x' = 2x − 1, y unchanged.
std::array<float, 16> unitToClip() { return {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1}; }

// Two triangles covering x 0..1 and y −1..1 at z −1, each vertex followed by its s, t. unitToClip
// stretches x to −1..1, so the quad fills the view.
constexpr float kQuad[6][5] = {{0, 1, -1, 0, 1}, {0, -1, -1, 0, 0}, {1, -1, -1, 1, 0},
                               {1, -1, -1, 1, 0}, {1, 1, -1, 1, 1},  {0, 1, -1, 0, 1}};

} // namespace

ATWaveFormViewController::~ATWaveFormViewController() = default;

void ATWaveFormViewController::viewWillAppear(bool)
{
    auto view = glkView();
    if (!view)
        return;
    auto context = std::make_shared<AGLKContext>(kEAGLRenderingAPIOpenGLES2);
    view->setContext(context);
    view->setDelegate(std::static_pointer_cast<ATWaveFormViewController>(shared_from_this()));
    EAGLContext::setCurrentContext(context.get());
    m_baseEffect = std::make_shared<GLKBaseEffect>();
    m_baseEffect->modelviewMatrix = unitToClip();
    m_lineEffect = std::make_shared<GLKBaseEffect>();
    m_lineEffect->useConstantColor = true;
    m_lineEffect->constantColor = Color(0.631, 0.663, 0.725, 1.0);
    m_lineEffect->modelviewMatrix = unitToClip();
    // 30 floats, six vertices of five values each, which matches the 20-byte stride used when
    // drawing.
    m_vertexBuffer.assign(&kQuad[0][0], &kQuad[0][0] + 30);
    if (auto image = ColorfulImage::kvbBundleImageNamed("IMG_BgGraphique")) {
        // The texture's origin is at the bottom left, as the quad's t coordinates expect.
        m_baseEffect->texture2d0 = image;
        m_baseEffect->texture2d0Enabled = true;
    }
    // Allocated only once; later appearances reuse the buffer.
    if (m_oscilLine.empty())
        m_oscilLine.assign(static_cast<std::size_t>(kOscilVertices) * 2, 0.0f);
    // Stride 0: the trace's (x, y) pairs are packed with nothing between them.
    m_vertexAttribArray = std::make_unique<ATVertexAttribArray>(0);
}

void ATWaveFormViewController::glkViewDrawInRect(GLKView& view, const Rect&)
{
    auto* context = static_cast<AGLKContext*>(view.context().get());
    if (!context || !m_baseEffect)
        return;
    context->enable(GL_BLEND);
    context->setBlendSourceFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The background quad from its vertex buffer: positions at offset 0, texture coordinates at 12.
    m_baseEffect->prepareToDraw();
    glBindBuffer(GL_ARRAY_BUFFER, 1);
    glEnableVertexAttribArray(kGLKVertexAttribPosition);
    glVertexAttribPointer(kGLKVertexAttribPosition, 3, false, 20, m_vertexBuffer.data());
    glEnableVertexAttribArray(kGLKVertexAttribTexCoord0);
    glVertexAttribPointer(kGLKVertexAttribTexCoord0, 2, false, 20, m_vertexBuffer.data() + 3);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // The traces: the history pages that exist.
    auto& analysis = ATFftAnalysis::shared();
    // Nothing has been written yet, so only the background is shown.
    if (analysis.historyLength() == 0)
        return;
    for (int p = 0; p < ATFftAnalysis::kHistoryPages; ++p) {
        const auto page = analysis.historyPage(p);
        if (page.empty())
            continue;
        for (int j = 0; j < kOscilVertices; ++j) {
            // x runs from 0 to (N−1)/N; for example, j = 5120 gives 0.5, which unitToClip maps to
            // clip x 0. y is the sample as stored, so values in −1..1 span the full height.
            m_oscilLine[static_cast<std::size_t>(2 * j)] = static_cast<float>(j) / static_cast<float>(kOscilVertices);
            m_oscilLine[static_cast<std::size_t>(2 * j + 1)] = page[static_cast<std::size_t>(j)];
        }
        context->setLineWidth(2.0f);
        // Pages are drawn oldest last, each fainter than the one before: alpha 2/3, 1/3, then 0.
        m_lineEffect->constantColor = Color(0.988, 0.0, 0.392, 1.0 - (p + 1) / 3.0);
        m_vertexAttribArray->prepareToDrawWithAttrib(kGLKVertexAttribPosition, 2, m_oscilLine.data());
        m_lineEffect->prepareToDraw();
        m_vertexAttribArray->drawArrayWithMode(GL_LINE_STRIP, 0, kOscilVertices);
    }
}

// Undoes viewWillAppear except m_oscilLine and the attribute array, which the next appearance
// reuses.
void ATWaveFormViewController::viewWillDisappear(bool)
{
    m_vertexBuffer.clear();
    if (auto view = glkView())
        view->setContext(nullptr);
    EAGLContext::setCurrentContext(nullptr);
    m_baseEffect.reset();
    m_lineEffect.reset();
}
