#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include <fcntl.h>
#include <unistd.h>

namespace varto::cli {

namespace {

int g_error = 0; // errno of the first failed write to stdout

void Note(int err) {
    if (g_error == 0)
        g_error = err ? err : EIO;
}

// std::cout's buffer, written with write(2) so that the errno of a failed write is the one
// recorded: by the time the stream is looked at, other threads (a JACK client's, say) may have
// changed errno many times.
class CStandardOutputBuffer final : public std::streambuf {
public:
    CStandardOutputBuffer() { setp(m_buffer, m_buffer + sizeof m_buffer); }

protected:
    int_type overflow(int_type ch) override {
        if (WriteOut() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return WriteOut(); }

private:
    int WriteOut() {
        const char* p = pbase();
        const char* end = pptr();
        setp(m_buffer, m_buffer + sizeof m_buffer);
        while (p < end) {
            const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(end - p));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Note(errno);
                return -1;
            }
            p += n;
        }
        return 0;
    }

    char m_buffer[8192];
};

} // namespace

void GuardStandardStreams() {
    // Never destroyed: the stream is flushed once more as the program exits.
    static auto* buffer = new CStandardOutputBuffer;
    std::cout.rdbuf(buffer);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

bool StandardOutputGood() {
    if (g_error)
        return false;
    if (std::cout.good() && !std::ferror(stdout))
        return true;
    Note(errno);
    return false;
}

int FinishStandardOutput(int status) {
    if (StandardOutputGood()) {
        errno = 0;
        std::cout.flush();
        if (!std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout))
            Note(errno);
    }
    if (!g_error || g_error == EPIPE)
        return status;
    std::cerr << "varto-cli: cannot write to standard output: " << std::strerror(g_error) << '\n';
    return 1;
}

} // namespace varto::cli
