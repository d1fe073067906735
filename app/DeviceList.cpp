// The window's device list. Listing the real devices asks the ALSA sequencer and a JACK server;
// a server that does not answer holds the list up to a second, which the window does not wait
// for: it opens at once, and the list is filled when the answer is there.
#include "MainDlg.h"

#include "CoreTexts.h"
#include "WindowSettings.h"

#include "output/MidiDevice.h"

#include <QComboBox>
#include <QString>
#include <QTimer>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varto {

namespace {

// What the listing thread hands over; it outlives the window if need be.
struct CPendingList {
    std::mutex mutex;
    bool done = false;
    std::vector<std::string> names;
};

constexpr int kPollMs = 20;

} // namespace

void CMainDlg::FillDeviceList() {
    CMidiSystem& system = MidiSystem();
    if (!system.ListMayWait()) {
        for (const std::string& name : system.List())
            m_pDevice->addItem(DeviceDisplayName(name));
        return;
    }
    const auto pending = std::make_shared<CPendingList>();
    try {
        std::thread([pending, &system] {
            std::vector<std::string> names = system.List();
            const std::lock_guard lock(pending->mutex);
            pending->names = std::move(names);
            pending->done = true;
        }).detach();
    } catch (...) {
        for (const std::string& name : system.List())
            m_pDevice->addItem(DeviceDisplayName(name));
        return;
    }
    auto* poll = new QTimer(this);
    poll->setInterval(kPollMs);
    connect(poll, &QTimer::timeout, this, [this, pending, poll] {
        std::vector<std::string> names;
        {
            const std::lock_guard lock(pending->mutex);
            if (!pending->done)
                return;
            names = std::move(pending->names);
        }
        poll->stop();
        poll->deleteLater();
        for (const std::string& name : names)
            m_pDevice->addItem(DeviceDisplayName(name));
        // Nothing could be chosen before: the device the settings name, else the first, as when
        // the list is there at once.
        SelectDeviceByName(*this, m_strWantedDevice);
        FitPopupWidths();
    });
    poll->start();
}

} // namespace varto
