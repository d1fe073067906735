/*
 * Turns SIGTERM, SIGHUP and SIGINT into a call of a given function on the Qt event loop. The
 * handler puts a byte into a pipe, a socket notifier watches the other end, and OnSignal empties
 * the pipe before it calls the function. The pipe is shared by the process: an object made while
 * another holds it gets no notifier, and its destructor then touches nothing.
 */
#include "SignalClose.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace varto {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

// Only what is safe in a signal handler: one write, errno kept.
void OnSignalHandler(int) {
    const int saved = errno;
    const char byte = 1;
    if (g_pipe[1] >= 0)
        (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

CSignalClose::CSignalClose(std::function<void()> close, QObject* parent)
    : QObject(parent), m_close(std::move(close)) {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // one at a time; without a pipe the signals keep their usual effect
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CSignalClose::OnSignal);
    struct sigaction action {};
    action.sa_handler = OnSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

CSignalClose::~CSignalClose() {
    if (!m_notifier)
        return;
    // Handlers go back before the pipe closes, so that no later signal writes to a closed
    // descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CSignalClose::OnSignal() {
    char bytes[64];
    // Ends when the non-blocking pipe is empty; signals that piled up share one call.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_close)
        m_close();
}

} // namespace varto
