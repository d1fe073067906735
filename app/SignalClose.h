// The end of a session (SIGHUP), a `kill` (SIGTERM) or Ctrl+C in the terminal that started the
// window (SIGINT) end the window as its close button does: a playback stops, the device is
// reset and closed, then the program ends. Nothing may be left sounding on a port.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace varto {

class CSignalClose : public QObject {
    Q_OBJECT
public:
    // While this lives, those signals call `close` from the event loop (a playback's wait
    // dispatches it too). The signal handler itself only writes a byte to a pipe.
    explicit CSignalClose(std::function<void()> close, QObject* parent = nullptr);
    ~CSignalClose() override; // the handlers that were there before come back
    CSignalClose(const CSignalClose&) = delete;
    CSignalClose& operator=(const CSignalClose&) = delete;

private:
    void OnSignal();

    std::function<void()> m_close;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace varto
