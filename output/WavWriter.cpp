#include "output/WavWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varto {

namespace {

constexpr std::size_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: the data may not make the file reach 4 GiB.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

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

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

CWavWriter::~CWavWriter() {
    Discard();
}

void CWavWriter::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_temporary.c_str());
    }
}

bool CWavWriter::Open(const std::string& path, int sampleRate, std::string& reason) {
    Discard();
    m_path = path;
    m_dataBytes = 0;
    m_error.clear();
    // A fresh name beside the target, so that the final rename stays within one file system.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", random());
        m_temporary = path + suffix;
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        reason = SystemError("cannot write " + path);
        return false;
    }
    const auto header = Header(sampleRate, 0);
    if (!WriteAll(header.data(), header.size())) {
        reason = m_error;
        Discard();
        return false;
    }
    m_sampleRate = sampleRate;
    return true;
}

bool CWavWriter::WriteAll(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = SystemError("cannot write " + m_path);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CWavWriter::Write(const std::int16_t* interleaved, std::size_t frames) {
    if (m_fd < 0 || !m_error.empty())
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(frames) * 4;
    if (m_dataBytes + bytes > kMaxDataBytes) {
        m_error = "the sound is too long for a WAV file (4 GiB at most)";
        return false;
    }
    // Samples go out little-endian, as the format wants.
    unsigned char buffer[4096 * 4];
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t chunk = std::min<std::size_t>(frames - done, sizeof buffer / 4);
        for (std::size_t i = 0; i < chunk * 2; ++i)
            Put16(&buffer[i * 2], static_cast<std::uint16_t>(interleaved[done * 2 + i]));
        if (!WriteAll(buffer, chunk * 4))
            return false;
        done += chunk;
    }
    m_dataBytes += bytes;
    return true;
}

bool CWavWriter::Commit(std::string& reason) {
    if (m_fd < 0) {
        reason = "nothing to write";
        return false;
    }
    if (!m_error.empty()) {
        reason = m_error;
        Discard();
        return false;
    }
    const auto header = Header(m_sampleRate, static_cast<std::uint32_t>(m_dataBytes));
    bool ok = ::lseek(m_fd, 0, SEEK_SET) == 0 && WriteAll(header.data(), header.size());
    if (ok && ::fsync(m_fd) != 0) {
        m_error = SystemError("cannot write " + m_path);
        ok = false;
    }
    if (!ok) {
        reason = m_error.empty() ? SystemError("cannot write " + m_path) : m_error;
        Discard();
        return false;
    }
    if (::close(m_fd) != 0) {
        m_fd = -1;
        reason = SystemError("cannot write " + m_path);
        ::unlink(m_temporary.c_str());
        return false;
    }
    m_fd = -1;
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        reason = SystemError("cannot write " + m_path);
        ::unlink(m_temporary.c_str());
        return false;
    }
    return true;
}

} // namespace varto
