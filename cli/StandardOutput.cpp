#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace varto::cli {

namespace {

int g_error = 0; // errno of the first failed write to stdout

void Note(int err) {
    if (g_error == 0)
        g_error = err ? err : EIO;
}

} // namespace

void GuardStandardStreams() {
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
