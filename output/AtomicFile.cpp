#include "output/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varto {

namespace {

std::string Reason(int err) {
    return std::generic_category().message(err);
}

// A name for the temporary file that no other writer picks: hidden, beside the target.
std::string TemporaryName(const std::filesystem::path& dir, const std::string& file, int attempt) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    unsigned long long x = static_cast<unsigned long long>(now) ^
                           (static_cast<unsigned long long>(::getpid()) << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ull) ^ static_cast<unsigned>(attempt);
    std::string suffix;
    for (int i = 0; i < 8; ++i, x /= 36)
        suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36];
    return (dir / ("." + file + "." + suffix + ".tmp")).string();
}

std::filesystem::path FolderOf(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

} // namespace

CAtomicFile::~CAtomicFile() {
    Discard();
}

void CAtomicFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_temporary.c_str());
    }
}

bool CAtomicFile::Fail(const std::string& why, std::string& error) {
    error = "cannot write " + m_path + ": " + why;
    Discard();
    return false;
}

bool CAtomicFile::Open(const std::string& path, std::string& error) {
    Discard();
    m_path = path;
    if (path.empty()) {
        error = "cannot write: no file name given";
        return false;
    }
    const std::string file = std::filesystem::path(path).filename().string();
    if (file.empty() || file == "." || file == "..")
        return Fail("the name is a folder, not a file", error);
    const std::filesystem::path dir = FolderOf(path);

    struct stat old {};
    m_replaces = ::stat(path.c_str(), &old) == 0;
    if (m_replaces && S_ISDIR(old.st_mode))
        return Fail("it is a folder", error);
    if (m_replaces && !S_ISREG(old.st_mode))
        return Fail("it is not a regular file", error);
    // A rename would replace a file that its owner made read-only; refuse as a plain write would.
    if (m_replaces && ::access(path.c_str(), W_OK) != 0)
        return Fail(Reason(errno), error);
    m_mode = static_cast<unsigned>(old.st_mode & 07777);

    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = TemporaryName(dir, file, attempt);
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) {
            const int err = errno;
            if (err == ENOENT)
                return Fail("the folder " + dir.string() + " does not exist", error);
            if (err == ENOTDIR)
                return Fail(dir.string() + " is not a folder", error);
            return Fail(Reason(err), error);
        }
    }
    if (m_fd < 0)
        return Fail("no temporary file could be made beside it", error);
    return true;
}

bool CAtomicFile::Write(const void* data, std::size_t size, std::string& error) {
    if (m_fd < 0)
        return Fail("the file is not open", error);
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(Reason(errno), error);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size,
                          std::string& error) {
    if (m_fd < 0)
        return Fail("the file is not open", error);
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(Reason(errno), error);
        }
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFile::Commit(std::string& error) {
    if (m_fd < 0)
        return Fail("the file is not open", error);
    if (m_replaces)
        (void)::fchmod(m_fd, static_cast<mode_t>(m_mode)); // keep the replaced file's permissions
    if (::fsync(m_fd) != 0)
        return Fail(Reason(errno), error);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 || ::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temporary.c_str());
        error = "cannot write " + m_path + ": " + Reason(err);
        return false;
    }
    // Make the rename itself durable; a failure here leaves a complete file all the same.
    const int dirFd = ::open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    try {
        error.clear();
        CAtomicFile file;
        return file.Open(path, error) && file.Write(bytes.data(), bytes.size(), error) &&
               file.Commit(error);
    } catch (...) {
        try {
            error = "cannot write " + path + ": out of memory";
        } catch (...) {
            error.clear();
        }
        return false;
    }
}

} // namespace varto
