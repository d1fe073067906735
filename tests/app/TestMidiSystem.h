// A MIDI system for the window's tests: three named devices that record what they are sent,
// with the time of a real clock, and an open that can be made to fail.
#pragma once

#include "output/MidiDevice.h"
#include "output/MidiMessage.h"

#include <QElapsedTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varto::test {

class CTestMidiSystem final : public CMidiSystem {
public:
    std::vector<std::string> names = {"Test synthesizer", "Test port A", "Test port B"};
    std::vector<CRecordedEvent> events;
    int opens = 0;         // successful opens
    int openedNumber = -2; // device number of the last successful open
    bool failOpen = false;
    std::string failReason = "no SoundFont found (set VARTO_SOUNDFONT)";
    bool deviceOpen = false; // an opened device that has not been closed yet

    CTestMidiSystem() { m_clock.start(); }

    bool listMayWait = false; // as the real list does when a JACK server is slow to answer

    std::vector<std::string> List() override { return names; }
    bool ListMayWait() const override { return listMayWait; }

    std::unique_ptr<CMidiOut> Open(int number, std::string& reason) override {
        if (failOpen || number < 0 || number >= static_cast<int>(names.size())) {
            reason = failReason;
            return nullptr;
        }
        ++opens;
        openedNumber = number;
        deviceOpen = true;
        return std::make_unique<COut>(*this);
    }

    void Clear() {
        listMayWait = false;
        events.clear();
        opens = 0;
        openedNumber = -2;
        failOpen = false;
        deviceOpen = false;
    }

    // The words sent, without the resets.
    std::vector<std::uint32_t> Words() const {
        std::vector<std::uint32_t> words;
        for (const CRecordedEvent& e : events)
            if (!e.reset)
                words.push_back(e.word);
        return words;
    }
    int Resets() const {
        int n = 0;
        for (const CRecordedEvent& e : events)
            n += e.reset ? 1 : 0;
        return n;
    }

private:
    class COut final : public CMidiOut {
    public:
        explicit COut(CTestMidiSystem& system) : m_system(system) {}
        ~COut() override { m_system.deviceOpen = false; }
        void Send(std::uint32_t word) override { m_system.events.push_back({Now(), false, word}); }
        void Reset() override { m_system.events.push_back({Now(), true, 0}); }

    private:
        std::uint32_t Now() const { return static_cast<std::uint32_t>(m_system.m_clock.elapsed()); }
        CTestMidiSystem& m_system;
    };

    QElapsedTimer m_clock;
};

// Installs a system for the lifetime of the scope.
class CMidiSystemScope {
public:
    explicit CMidiSystemScope(CMidiSystem& system) : m_previous(SetMidiSystem(&system)) {}
    ~CMidiSystemScope() { SetMidiSystem(m_previous); }
    CMidiSystemScope(const CMidiSystemScope&) = delete;
    CMidiSystemScope& operator=(const CMidiSystemScope&) = delete;

private:
    CMidiSystem* m_previous;
};

} // namespace varto::test
