#pragma once
// A layer that shows what a capture session's camera sees: the camera's scene, drawn when the layer
// is rendered, in portrait, scaled by the video gravity (aspect fill by default here, as the screens
// ask). Black while the session does not run or has no camera.
#include "host/media/CaptureSession.h"
#include "host/media/CaptureTypes.h"
#include "host/ui/Layer.h"

#include <memory>

namespace host::ui {

class CaptureVideoPreviewLayer : public Layer {
public:
    static std::shared_ptr<CaptureVideoPreviewLayer> create(std::shared_ptr<media::CaptureSession> session)
    {
        auto layer = std::make_shared<CaptureVideoPreviewLayer>();
        layer->m_session = std::move(session);
        return layer;
    }

    const std::shared_ptr<media::CaptureSession>& session() const { return m_session; }
    media::VideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(media::VideoGravity gravity) { m_gravity = gravity; }

    void drawInContext(GraphicsContext& context) const override;

private:
    std::shared_ptr<media::CaptureSession> m_session;
    media::VideoGravity m_gravity = media::VideoGravity::ResizeAspectFill;
};

} // namespace host::ui
