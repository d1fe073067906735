#include "output/Export.h"

#include "output/Spelling.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varto {

const char* const kVoiceNames[4] = {"Basso", "Tenor", "Alto", "Soprano"};

std::string ExportTitle(const CExportSettings& s) {
    return "Varto: " + (s.topicName.empty() ? "Тема " + std::to_string(s.topic + 1) : s.topicName);
}

std::string ExportSubtitle(const CExportSettings& s) {
    std::string text = SpellKey(s.key, s.mode != 0).name;
    text += s.meter ? ", 3/4" : ", 2/4";
    if (s.seed)
        text += ", seed " + std::to_string(*s.seed);
    return text;
}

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

bool WriteAll(int fd, const std::string& bytes, int& err) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = "cannot write " + path + ": " + why;
        return false;
    };
    if (path.empty()) {
        error = "cannot write: no file name given";
        return false;
    }
    const std::filesystem::path target(path);
    const std::string file = target.filename().string();
    if (file.empty() || file == "." || file == "..")
        return fail("the name is a folder, not a file");
    std::filesystem::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";

    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail("it is a folder");
    if (exists && !S_ISREG(old.st_mode))
        return fail("it is not a regular file");
    // A rename would replace a file that its owner made read-only; refuse as a plain write would.
    if (exists && ::access(path.c_str(), W_OK) != 0)
        return fail(Reason(errno));

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TemporaryName(dir, file, attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int err = errno;
            if (err == ENOENT)
                return fail("the folder " + dir.string() + " does not exist");
            if (err == ENOTDIR)
                return fail(dir.string() + " is not a folder");
            return fail(Reason(err));
        }
    }
    if (fd < 0)
        return fail("no temporary file could be made beside it");

    int err = 0;
    bool ok = WriteAll(fd, bytes, err);
    if (ok && exists)
        (void)::fchmod(fd, old.st_mode & 07777); // keep the replaced file's permissions
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(Reason(err));
    }
    // Make the rename itself durable; a failure here leaves a complete file all the same.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    try {
        error.clear();
        return WriteFile(path, bytes, error);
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
