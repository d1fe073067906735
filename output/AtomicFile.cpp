#include "output/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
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

// A name for the temporary file that no other writer picks: hidden, beside the target. A long
// file name is cut so that the temporary name is still one the file system takes.
std::string TemporaryName(const std::filesystem::path& dir, const std::string& file, int attempt) {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    unsigned long long x = static_cast<unsigned long long>(now) ^
                           (static_cast<unsigned long long>(::getpid()) << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ull) ^ static_cast<unsigned>(attempt);
    std::string suffix;
    for (int i = 0; i < 8; ++i, x /= 36)
        suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36];
    std::string stem = file;
    constexpr std::size_t kAdded = 1 + 1 + 8 + 4; // "." NAME "." XXXXXXXX ".tmp"
    if (stem.size() + kAdded > NAME_MAX) {
        stem.resize(NAME_MAX - kAdded);
        // Not in the middle of a UTF-8 character.
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80)
            stem.pop_back();
        if (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80))
            stem.pop_back();
    }
    return (dir / ("." + stem + "." + suffix + ".tmp")).string();
}

std::filesystem::path FolderOf(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The file that writing to `path` reaches: the last component's symbolic links followed, also
// where the last of them points nowhere yet. `magic` is set for a link of /proc (what
// /dev/stdout and /dev/fd/N lead to), which only open() itself can follow.
std::string ResolveLinks(const std::string& path, bool& magic, int& err) {
    magic = false;
    err = 0;
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        if (StartsWith(p, "/proc/")) {
            magic = true;
            return p;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return p;
        }
        target.resize(static_cast<std::size_t>(n));
        p = target.front() == '/' ? target : (FolderOf(p) / target).string();
    }
    err = ELOOP;
    return p;
}

// Gives the unnamed file open on `fd` the name `dest`.
int LinkUnnamed(int fd, const std::string& dest) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, dest.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    int err = errno;
    if (err == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        // No /proc: the descriptor itself, which needs a privilege most users lack.
        if (::linkat(fd, "", AT_FDCWD, dest.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        err = errno;
    }
    return err;
}

} // namespace

bool IsStandardOutputPath(const std::string& path) {
    return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

CAtomicFile::~CAtomicFile() {
    Discard();
}

void CAtomicFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        if (m_kind == EKind::Named)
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
    m_target = path;
    m_replaces = false;
    if (path.empty()) {
        error = "cannot write: no file name given";
        return false;
    }
    if (IsStandardOutputPath(path)) {
        m_path = "to standard output"; // "cannot write to standard output: why"
        m_kind = EKind::Direct;
        m_fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        return m_fd >= 0 || Fail(Reason(errno), error);
    }

    bool magic = false;
    int err = 0;
    m_target = ResolveLinks(path, magic, err);
    if (err)
        return Fail(Reason(err), error);
    if (magic) {
        m_kind = EKind::Direct;
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
        return m_fd >= 0 || Fail(Reason(errno), error);
    }

    const std::string file = std::filesystem::path(m_target).filename().string();
    if (file.empty() || file == "." || file == "..")
        return Fail("the name is a folder, not a file", error);

    struct stat old {};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return Fail("it is a folder", error);
    if (exists && (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode))) {
        // A pipe or a device takes the bytes as they come; there is nothing to rename over.
        m_kind = EKind::Direct;
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return m_fd >= 0 || Fail(Reason(errno), error);
    }
    if (exists && !S_ISREG(old.st_mode))
        return Fail("it is not a regular file", error);
    m_replaces = exists;
    // A rename would replace a file that its owner made read-only; refuse as a plain write would.
    if (m_replaces && ::access(m_target.c_str(), W_OK) != 0)
        return Fail(Reason(errno), error);
    m_mode = static_cast<unsigned>(old.st_mode & 07777);
    m_uid = static_cast<unsigned>(old.st_uid);
    m_gid = static_cast<unsigned>(old.st_gid);
    return OpenTemporary(error);
}

bool CAtomicFile::OpenTemporary(std::string& error) {
    const std::filesystem::path dir = FolderOf(m_target);
    const auto folderError = [&](int err) {
        if (err == ENOENT)
            return Fail("the folder " + dir.string() + " does not exist", error);
        if (err == ENOTDIR)
            return Fail(dir.string() + " is not a folder", error);
        return Fail(Reason(err), error);
    };

    if (!m_forceNamed) {
        m_kind = EKind::Unnamed;
        m_fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return true;
        const int err = errno;
        // EISDIR and EOPNOTSUPP: a kernel or a file system without unnamed files.
        if (err != EISDIR && err != EOPNOTSUPP && err != EINVAL)
            return folderError(err);
    }

    m_kind = EKind::Named;
    const std::string file = std::filesystem::path(m_target).filename().string();
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = TemporaryName(dir, file, attempt);
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            return folderError(errno);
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

// Puts the finished temporary file in the target's place: the unnamed one is linked in (under
// a temporary name first when there is a file to replace, since a link never replaces one),
// then renamed over the target.
bool CAtomicFile::LinkIntoPlace(std::string& error) {
    if (m_kind == EKind::Unnamed) {
        int err = m_replaces ? EEXIST : LinkUnnamed(m_fd, m_target);
        if (err == EEXIST) {
            const std::filesystem::path dir = FolderOf(m_target);
            const std::string file = std::filesystem::path(m_target).filename().string();
            for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
                m_temporary = TemporaryName(dir, file, attempt);
                err = LinkUnnamed(m_fd, m_temporary);
            }
            if (err == 0)
                m_kind = EKind::Named; // from now on there is a name to remove on failure
        } else if (err == 0) {
            return true;
        }
        if (err != 0)
            return Fail(Reason(err), error);
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail(Reason(errno), error);
    return true;
}

bool CAtomicFile::Commit(std::string& error) {
    if (m_fd < 0)
        return Fail("the file is not open", error);
    if (m_kind == EKind::Direct) {
        // A pipe or a device cannot be synced; only a failed close says the bytes were lost.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            error = "cannot write " + m_path + ": " + Reason(errno);
            return false;
        }
        return true;
    }
    if (m_replaces) {
        // Keep the replaced file's owner and group (a file of another user that root rewrites
        // stays that user's), then its permissions: a change of owner clears set-id bits.
        struct stat now {};
        if (::fstat(m_fd, &now) == 0 &&
            (now.st_uid != static_cast<uid_t>(m_uid) || now.st_gid != static_cast<gid_t>(m_gid))) {
            if (::fchown(m_fd, static_cast<uid_t>(m_uid), static_cast<gid_t>(m_gid)) != 0)
                (void)::fchown(m_fd, static_cast<uid_t>(-1), static_cast<gid_t>(m_gid));
        }
        (void)::fchmod(m_fd, static_cast<mode_t>(m_mode));
    }
    if (::fsync(m_fd) != 0)
        return Fail(Reason(errno), error);
    if (!LinkIntoPlace(error))
        return false;
    const int fd = m_fd;
    m_fd = -1;
    (void)::close(fd); // the data are on disk and in place
    // Make the rename itself durable; a failure here leaves a complete file all the same.
    const int dirFd = ::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
