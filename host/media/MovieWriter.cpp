/*
 * Encodes BGRA frames into an MP4 movie with libavcodec's MPEG-4 encoder, after libswscale
 * converts each frame to YUV 4:2:0. open() builds the container, encoder, stream, converter, one
 * reused frame and one packet inside Impl, then writes the header. addFrame() converts into that
 * frame and hands it to Impl::drain, which writes each packet the encoder yields. finish()
 * flushes, writes the trailer and frees everything through Impl::close. isOpen() follows
 * headerWritten, so calls must go open, then addFrame as often as needed, then finish.
 */
#include "host/media/MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace host::media {

namespace {
// Keeps the libav error code and appends libav's own text for it to the step's description.
host::Error avError(int code, const char* what)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return host::Error{code, std::string(what) + ": " + text};
}
} // namespace

struct MovieWriter::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t written = 0;
    // Starting at -1 lets frame index 0 through first.
    std::int64_t lastPts = -1;
    bool headerWritten = false;

    ~Impl() { close(); }

    // The pointer-to-pointer free calls null their pointers, and sws and format are nulled by
    // hand, so close() can run twice, as finish() followed by the destructor does.
    void close()
    {
        if (packet)
            av_packet_free(&packet);
        if (frame)
            av_frame_free(&frame);
        if (sws) {
            sws_freeContext(sws);
            sws = nullptr;
        }
        if (codec)
            avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
        headerWritten = false;
    }

    // Passing nullptr flushes. EAGAIN (the encoder wants more input) and EOF (the flush is
    // finished) both end the loop without error.
    ErrorOr<void> drain(AVFrame* input)
    {
        int rc = avcodec_send_frame(codec, input);
        if (rc < 0)
            return avError(rc, "encoding a frame");
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            if (rc < 0)
                return avError(rc, "taking an encoded packet");
            // The muxer may have changed the stream's time base while writing the header, so
            // packets are rescaled from the encoder's 1/fps base.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0)
                return avError(rc, "writing a packet");
        }
    }
};

MovieWriter::MovieWriter() = default;
MovieWriter::~MovieWriter() = default;

bool MovieWriter::isOpen() const
{
    return m_impl && m_impl->headerWritten;
}

std::int64_t MovieWriter::framesWritten() const
{
    return m_impl ? m_impl->written : 0;
}

ErrorOr<void> MovieWriter::open(const std::filesystem::path& path, int width, int height, int fps)
{
    // YUV 4:2:0 halves the chroma planes in each direction, hence even sizes: 641×480 is refused.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || fps <= 0)
        return host::Error{AVERROR(EINVAL), "frames must have an even, positive size and rate"};
    // Reopening replaces any earlier Impl, whose destructor frees it without writing its trailer.
    m_impl = std::make_unique<Impl>();
    auto& m = *m_impl;
    int rc = avformat_alloc_output_context2(&m.format, nullptr, "mp4", path.c_str());
    if (rc < 0 || !m.format)
        return avError(rc, "creating the MP4 container");
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return host::Error{AVERROR_ENCODER_NOT_FOUND, "the MPEG-4 encoder is missing"};
    m.stream = avformat_new_stream(m.format, nullptr);
    m.codec = avcodec_alloc_context3(encoder);
    if (!m.stream || !m.codec)
        return host::Error{AVERROR(ENOMEM), "allocating the encoder"};
    m.codec->width = width;
    m.codec->height = height;
    m.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // With a 1/fps time base, index 60 at 30 fps is shown at 2 s; gop_size = fps puts a key frame
    // about once a second.
    m.codec->time_base = AVRational{1, fps};
    m.codec->framerate = AVRational{fps, 1};
    m.codec->gop_size = fps;
    // width × height × 2 bits per second: 640×480 gives 614,400.
    m.codec->bit_rate = static_cast<std::int64_t>(width) * height * 2;
    m.codec->thread_count = 1;
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER)
        m.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(m.codec, encoder, nullptr);
    if (rc < 0)
        return avError(rc, "opening the MPEG-4 encoder");
    rc = avcodec_parameters_from_context(m.stream->codecpar, m.codec);
    if (rc < 0)
        return avError(rc, "describing the video stream");
    m.stream->time_base = m.codec->time_base;
    rc = avio_open(&m.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return avError(rc, "creating the movie file");
    rc = avformat_write_header(m.format, nullptr);
    if (rc < 0)
        return avError(rc, "writing the MP4 header");
    m.headerWritten = true;
    m.frame = av_frame_alloc();
    m.packet = av_packet_alloc();
    m.frame->format = AV_PIX_FMT_YUV420P;
    m.frame->width = width;
    m.frame->height = height;
    rc = av_frame_get_buffer(m.frame, 0);
    if (rc < 0)
        return avError(rc, "allocating a frame");
    m.sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                           nullptr, nullptr);
    if (!m.sws)
        return host::Error{AVERROR(EINVAL), "creating the colour converter"};
    return {};
}

ErrorOr<void> MovieWriter::addFrame(const std::uint8_t* bgra, int stride, std::int64_t frameIndex)
{
    if (!isOpen())
        return host::Error{AVERROR(EINVAL), "the movie is not open"};
    auto& m = *m_impl;
    // Frames never go backwards in a movie: a repeated index is dropped.
    if (frameIndex <= m.lastPts)
        return {};
    // The encoder may still reference the previous frame's buffers, so this gives the frame its
    // own buffers before they are overwritten.
    int rc = av_frame_make_writable(m.frame);
    if (rc < 0)
        return avError(rc, "reusing the frame");
    const std::uint8_t* src[1] = {bgra};
    const int srcStride[1] = {stride};
    sws_scale(m.sws, src, srcStride, 0, m.codec->height, m.frame->data, m.frame->linesize);
    m.frame->pts = frameIndex;
    m.lastPts = frameIndex;
    auto drained = m.drain(m.frame);
    if (!drained.ok())
        return drained;
    ++m.written;
    return {};
}

ErrorOr<void> MovieWriter::finish()
{
    if (!isOpen())
        return host::Error{AVERROR(EINVAL), "the movie is not open"};
    auto& m = *m_impl;
    // The trailer is written and everything is freed even if flushing failed; a flush error is
    // reported ahead of a trailer error.
    auto drained = m.drain(nullptr);
    int rc = av_write_trailer(m.format);
    m.close();
    if (!drained.ok())
        return drained;
    if (rc < 0)
        return avError(rc, "writing the MP4 trailer");
    return {};
}

} // namespace host::media
