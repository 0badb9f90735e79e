#pragma once
// Reads an audio file's first track as linear PCM: signed 16-bit samples, interleaved at the track's
// own channel count, in sample buffers of up to 8192 frames (MP3 through mpg123, others through
// libsndfile). Any thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace host::media {

class AssetReader {
public:
    enum class Status { Reading, Completed, Failed };

    explicit AssetReader(const std::filesystem::path& path);
    ~AssetReader();
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    // The channel count of the track (0 when the file has no audio track).
    int channels() const { return m_channels; }
    Status status() const { return m_status; }
    // The next buffer, or an empty one at the end (status Completed) or on an error (Failed).
    std::vector<std::int16_t> copyNextSampleBuffer();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_channels = 0;
    Status m_status = Status::Failed;
};

} // namespace host::media
