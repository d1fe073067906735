// The window's MIDI output: an open device or none. Sending to it or resetting it while no
// device is open does nothing, so a playback that is still unwinding after the window closed
// the device cannot reach a device that is gone.
#pragma once

#include "output/MidiDevice.h"

#include <memory>
#include <utility>

namespace varto {

class CMidiHandle final : public CMidiOut {
public:
    void Send(std::uint32_t word) override {
        if (m_device)
            m_device->Send(word);
    }
    void Reset() override {
        if (m_device)
            m_device->Reset();
    }
    bool Lost() override { return m_device && m_device->Lost(); }
    bool IsOpen() const { return m_device != nullptr; }
    void Attach(std::unique_ptr<CMidiOut> device) { m_device = std::move(device); }
    void Close() { m_device.reset(); }

private:
    std::unique_ptr<CMidiOut> m_device;
};

} // namespace varto
