/*
 * Streams stereo samples to a file behind a header that is written first, with sizes predicted
 * from the expected frame count. Open resets the state, Write adds up the bytes in m_dataBytes,
 * and Commit compares them with m_headerBytes. A reason left in m_error refuses every later Write
 * and makes Commit fail, until Open clears it.
 */
#include "output/WavWriter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace varto {

namespace {

constexpr std::size_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: the data may not make the file reach 4 GiB.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Shifts fix the order as low byte first, whatever the machine's own order is.
void Put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void Put32(unsigned char* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// The canonical 44-byte header of a PCM file: RIFF, "fmt " and the start of "data".
std::array<unsigned char, kHeaderBytes> Header(int sampleRate, std::uint32_t dataBytes) {
    constexpr std::uint32_t kChannels = 2, kBits = 16, kBlockAlign = kChannels * kBits / 8;
    std::array<unsigned char, kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes, the tag and this field: 100 frames are 400 data
    // bytes, so it holds 436.
    Put32(&h[4], static_cast<std::uint32_t>(kHeaderBytes - 8) + dataBytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    Put32(&h[16], 16); // size of the format chunk
    Put16(&h[20], 1);  // PCM
    Put16(&h[22], kChannels);
    Put32(&h[24], static_cast<std::uint32_t>(sampleRate));
    Put32(&h[28], static_cast<std::uint32_t>(sampleRate) * kBlockAlign);
    Put16(&h[32], kBlockAlign);
    Put16(&h[34], kBits);
    std::memcpy(&h[36], "data", 4);
    Put32(&h[40], dataBytes);
    return h;
}

} // namespace

const char* const CWavWriter::kTooLongText = "the sound is too long for a WAV file (4 GiB at most)";

// Dividing the limit, not multiplying `frames`, keeps a huge count from overflowing. The most that
// fits is 1073741814 frames.
bool CWavWriter::Fits(std::uint64_t frames) {
    return frames <= kMaxDataBytes / 4;
}

bool CWavWriter::Open(const std::string& path, int sampleRate, std::string& reason,
                      std::uint64_t expectedFrames) {
    m_open = false;
    m_dataBytes = 0;
    m_error.clear();
    // A count that does not fit is taken as 0, since the cast below would cut its size to 32 bits.
    m_headerBytes = Fits(expectedFrames) ? expectedFrames * 4 : 0;
    const auto header = Header(sampleRate, static_cast<std::uint32_t>(m_headerBytes));
    if (!m_file.Open(path, reason) || !m_file.Write(header.data(), header.size(), reason))
        return false;
    m_sampleRate = sampleRate;
    m_open = true;
    return true;
}

bool CWavWriter::Write(const std::int16_t* interleaved, std::size_t frames) {
    if (!m_open || !m_error.empty())
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(frames) * 4;
    // Checked before any of the block is written, so the total always fits the header's 32-bit
    // size.
    if (m_dataBytes + bytes > kMaxDataBytes) {
        m_error = kTooLongText;
        m_file.Discard();
        return false;
    }
    // Samples go out little-endian, as the format wants.
    unsigned char buffer[4096 * 4];
    std::size_t done = 0;
    while (done < frames) {
        // The buffer holds 4096 frames: 10000 go out as 4096, 4096 and 1808.
        const std::size_t chunk = std::min<std::size_t>(frames - done, sizeof buffer / 4);
        for (std::size_t i = 0; i < chunk * 2; ++i)
            Put16(&buffer[i * 2], static_cast<std::uint16_t>(interleaved[done * 2 + i]));
        if (!m_file.Write(buffer, chunk * 4, m_error))
            return false;
        done += chunk;
    }
    // Counted only once the whole block is out, so Frames() leaves out a block that failed midway.
    m_dataBytes += bytes;
    return true;
}

bool CWavWriter::Commit(std::string& reason) {
    if (!m_open) {
        reason = "nothing to write";
        return false;
    }
    // Cleared before anything can fail: a second Commit, or a Write after it, is refused until the
    // next Open.
    m_open = false;
    if (!m_error.empty()) {
        reason = m_error;
        m_file.Discard();
        return false;
    }
    // When the prediction was right nothing is rewritten, so an output that cannot seek needs no
    // WriteAt.
    if (m_dataBytes != m_headerBytes) {
        const auto header = Header(m_sampleRate, static_cast<std::uint32_t>(m_dataBytes));
        if (!m_file.WriteAt(0, header.data(), header.size(), reason))
            return false;
    }
    return m_file.Commit(reason);
}

} // namespace varto
