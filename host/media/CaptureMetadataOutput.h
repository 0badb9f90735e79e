#pragma once
// Codes read out of the session's frames (zbar on each frame's grey picture): the objects of the
// requested types reach the delegate on its queue, once per frame that shows any.
#include "host/foundation/DispatchQueue.h"
#include "host/media/CaptureOutput.h"
#include "host/media/CaptureTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace host::media {

class CaptureMetadataOutput;

class CaptureMetadataOutputObjectsDelegate {
public:
    virtual ~CaptureMetadataOutputObjectsDelegate() = default;
    virtual void captureOutputDidOutputMetadataObjects(CaptureMetadataOutput& output,
                                                       const std::vector<MetadataObject>& objects,
                                                       const CaptureConnectionPtr& connection) = 0;
};

class CaptureMetadataOutput : public CaptureOutput {
public:
    static std::shared_ptr<CaptureMetadataOutput> create() { return std::make_shared<CaptureMetadataOutput>(); }

    // The delegate is called on queue, or on the main queue when null.
    void setMetadataObjectsDelegate(std::weak_ptr<CaptureMetadataOutputObjectsDelegate> delegate,
                                    std::shared_ptr<DispatchQueue> queue);
    std::vector<std::string> availableMetadataObjectTypes() const;
    // Types outside the available ones are ignored.
    void setMetadataObjectTypes(std::vector<std::string> types);
    std::vector<std::string> metadataObjectTypes() const;

    // Reads the codes in a BGRA picture (also for tests and the benchmark).
    static std::vector<MetadataObject> scan(const std::uint8_t* bgra, int width, int height, int stride);

protected:
    bool wantsFrames() const override;
    void captureFrame(const SampleBufferPtr& frame, const CaptureConnectionPtr& connection) override;

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<CaptureMetadataOutputObjectsDelegate> m_delegate;
    std::shared_ptr<DispatchQueue> m_queue;
    bool m_hasDelegate = false;
    std::vector<std::string> m_types;
};

} // namespace host::media
