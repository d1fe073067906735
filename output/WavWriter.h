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
    // folder cannot be written. The header is written at once for `expectedFrames` (so that a
    // pipe, which cannot seek back, gets the right one) and completed again at Commit if the
    // sound came out of another length.
    bool Open(const std::string& path, int sampleRate, std::string& reason,
              std::uint64_t expectedFrames = 0);
    // Appends frames of interleaved left/right samples; false once anything failed.
    bool Write(const std::int16_t* interleaved, std::size_t frames);
    // Completes the header and moves the file into place (replacing a file of that name).
    bool Commit(std::string& reason);
    // Why the last Write failed.
    const std::string& Error() const { return m_error; }
    std::uint64_t Frames() const { return m_dataBytes / 4; }

    // Does a sound of this many frames fit in a WAV file (4 GiB at most)?
    static bool Fits(std::uint64_t frames);
    // Why one does not.
    static const char* const kTooLongText;

private:
    CAtomicFile m_file;
    bool m_open = false;
    int m_sampleRate = 0;
    std::string m_error;
    std::uint64_t m_dataBytes = 0;
    std::uint64_t m_headerBytes = 0; // the data size the header written so far gives
};

} // namespace varto
