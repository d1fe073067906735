// A file that appears whole or not at all: it is written to a temporary file beside the target
// (so that the final rename stays within one file system) and renamed into place once complete.
// Nothing but the target is changed: the temporary file is removed on failure. Errors read
// "cannot write PATH: why"; nothing throws or prints.
//
// The temporary file has no name while it is written (O_TMPFILE), so that a process killed
// meanwhile leaves nothing behind; only where the file system cannot make one is it a hidden
// ".NAME.XXXXXXXX.tmp". A symbolic link is written through: the file it points to is replaced
// (or made, for a link that points nowhere yet) and the link stays. A target that is no regular
// file (a FIFO, a terminal, /dev/null) is written straight through, and so is "-", standard
// output. A replaced file keeps its owner, group and permissions.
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
    // WriteAt fails on a target written straight through that cannot seek (a pipe).
    bool Write(const void* data, std::size_t size, std::string& error);
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, std::string& error);
    // Flushes the file to disk, keeps a replaced file's owner and permissions and renames it
    // into place.
    bool Commit(std::string& error);
    // Removes the temporary file (also done by the destructor). What went straight through
    // to a non-regular target cannot be taken back.
    void Discard();

    // Makes the temporary file a named one, as on a file system without O_TMPFILE (tests).
    void UseNamedTemporary(bool named) { m_forceNamed = named; }

private:
    enum class EKind { Unnamed, Named, Direct };
    bool Fail(const std::string& why, std::string& error);
    bool OpenTemporary(std::string& error);
    bool LinkIntoPlace(std::string& error);

    int m_fd = -1;
    EKind m_kind = EKind::Unnamed;
    bool m_forceNamed = false;
    std::string m_path;      // as the caller named it, for the messages
    std::string m_target;    // the file replaced or made: symbolic links resolved
    std::string m_temporary; // the named temporary file
    bool m_replaces = false;
    unsigned m_mode = 0; // of the file replaced
    unsigned m_uid = 0, m_gid = 0;
};

// Writes `bytes` to `path` through a CAtomicFile: the file is either left as it was or holds all
// of `bytes`.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// Does `path` name standard output ("-", /dev/stdout)?
bool IsStandardOutputPath(const std::string& path);

} // namespace varto
