/*
 * Decodes an audio file to interleaved signed 16-bit PCM. The constructor picks mpg123 for a
 * ".mp3" extension in any case and libsndfile otherwise, and keeps the open handle in Impl. The
 * status becomes Reading only once at least one channel is known. copyNextSampleBuffer then reads
 * up to 8192 frames per call until an empty read marks Completed or an mpg123 error marks Failed.
 */
#include "host/media/AssetReader.h"

#include <mpg123.h>
#include <sndfile.h>

#include <cctype>
#include <string>

namespace host::media {

namespace {
constexpr std::size_t kFramesPerBuffer = 8192;
}

struct AssetReader::Impl {
    SNDFILE* sf = nullptr;
    mpg123_handle* mp = nullptr;
    // Closes whichever of the two handles was opened.
    ~Impl()
    {
        if (sf)
            sf_close(sf);
        if (mp) {
            mpg123_close(mp);
            mpg123_delete(mp);
        }
    }
};

AssetReader::AssetReader(const std::filesystem::path& path) : m_impl(std::make_unique<Impl>())
{
    std::string ext = path.extension().string();
    for (auto& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mp3") {
        int err = 0;
        m_impl->mp = mpg123_new(nullptr, &err);
        if (!m_impl->mp)
            return;
        mpg123_param(m_impl->mp, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_open(m_impl->mp, path.c_str()) != MPG123_OK ||
            mpg123_getformat(m_impl->mp, &rate, &channels, &encoding) != MPG123_OK || channels < 1)
            return;
        // Accepting only 16-bit output at the stream's own rate and channels makes mpg123 produce
        // the sample layout that copyNextSampleBuffer expects.
        mpg123_format_none(m_impl->mp);
        mpg123_format(m_impl->mp, rate, channels, MPG123_ENC_SIGNED_16);
        m_channels = channels;
    } else {
        SF_INFO info{};
        m_impl->sf = sf_open(path.c_str(), SFM_READ, &info);
        if (!m_impl->sf || info.channels < 1)
            return;
        m_channels = info.channels;
    }
    m_status = Status::Reading;
}

AssetReader::~AssetReader() = default;

std::vector<std::int16_t> AssetReader::copyNextSampleBuffer()
{
    std::vector<std::int16_t> out;
    if (m_status != Status::Reading)
        return out;
    // Sized for a full buffer, e.g. 8192 frames in stereo make 16384 samples.
    out.resize(kFramesPerBuffer * static_cast<std::size_t>(m_channels));
    if (m_impl->sf) {
        const sf_count_t n = sf_readf_short(m_impl->sf, out.data(), static_cast<sf_count_t>(kFramesPerBuffer));
        // libsndfile counts frames, so the count is multiplied by channels; a negative result is
        // treated as no data.
        out.resize(static_cast<std::size_t>(n < 0 ? 0 : n) * static_cast<std::size_t>(m_channels));
    } else {
        std::size_t done = 0;
        // mpg123 counts bytes, two per 16-bit sample, so a trailing odd byte is dropped by the
        // division.
        const int r = mpg123_read(m_impl->mp, reinterpret_cast<unsigned char*>(out.data()), out.size() * 2, &done);
        out.resize(done / 2);
        if (r != MPG123_OK && r != MPG123_DONE && r != MPG123_NEW_FORMAT) {
            m_status = Status::Failed;
            out.clear();
            return out;
        }
    }
    // An empty read, from either decoder, ends the stream.
    if (out.empty())
        m_status = Status::Completed;
    return out;
}

} // namespace host::media
