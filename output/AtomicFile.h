// A file that appears whole or not at all: it is written to a temporary file beside the target
// (so that the final rename stays within one file system) and renamed into place once complete.
// Nothing but the target is changed: the temporary file is removed on failure. Errors read
// "cannot write PATH: why"; nothing throws or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace varto {

class CAtomicFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile(); // without Commit, the temporary file is removed
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Checks the target (a regular file or nothing, writable) and makes the temporary file.
    bool Open(const std::string& path, std::string& error);
    // Appends bytes; WriteAt overwrites bytes already written (a header completed at the end).
    bool Write(const void* data, std::size_t size, std::string& error);
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::string& error);
    // Flushes the file to disk, keeps a replaced file's permissions and renames it into place.
    bool Commit(std::string& error);
    // Removes the temporary file (also done by the destructor).
    void Discard();

private:
    bool Fail(const std::string& why, std::string& error);

    int m_fd = -1;
    std::string m_path, m_temporary;
    bool m_replaces = false;
    unsigned m_mode = 0; // of the file replaced
};

// Writes `bytes` to `path` through a CAtomicFile: the file is either left as it was or holds all
// of `bytes`.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

} // namespace varto
