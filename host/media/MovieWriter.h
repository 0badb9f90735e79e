#pragma once
// Writes BGRA frames into an MP4 file: libavcodec's own MPEG-4 Part 2 encoder, libswscale for the
// colour conversion, libavformat for the container. Not thread-safe; one thread writes a movie.
#include "host/foundation/ErrorOr.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace host::media {

class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Opens the file for frames of width x height (even numbers) at fps frames a second.
    ErrorOr<void> open(const std::filesystem::path& path, int width, int height, int fps);
    // Appends one frame (BGRA rows of stride bytes) shown at the given frame index.
    ErrorOr<void> addFrame(const std::uint8_t* bgra, int stride, std::int64_t frameIndex);
    // Flushes the encoder and writes the trailer; the file is complete after this.
    ErrorOr<void> finish();
    bool isOpen() const;
    std::int64_t framesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::media
