// A 16-bit stereo PCM WAV file, written so that it appears whole or not at all: the samples go
// to a temporary file beside the target (a CAtomicFile), which Commit renames into place.
#pragma once

#include "output/AtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace varto {

class CWavWriter {
public:
    // Without Commit, the temporary file is removed.

    // Creates the temporary file in the target's folder; false, with the reason, when the
    // folder cannot be written.
    bool Open(const std::string& path, int sampleRate, std::string& reason);
    // Appends frames of interleaved left/right samples; false once anything failed.
    bool Write(const std::int16_t* interleaved, std::size_t frames);
    // Completes the header and moves the file into place (replacing a file of that name).
    bool Commit(std::string& reason);
    // Why the last Write failed.
    const std::string& Error() const { return m_error; }
    std::uint64_t Frames() const { return m_dataBytes / 4; }

private:
    CAtomicFile m_file;
    bool m_open = false;
    int m_sampleRate = 0;
    std::string m_error;
    std::uint64_t m_dataBytes = 0;
};

} // namespace varto
