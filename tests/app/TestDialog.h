// The main window as the tests drive it: messages to the user are recorded instead of shown,
// the About box is counted instead of opened, and chords are written by hand.
#pragma once

#include "MainDlg.h"
#include "model/Chord.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace varto::test {

class CTestDlg : public CMainDlg {
public:
    QStringList messages;
    QStringList details;
    QStringList advices; // of the messages that come with advice; empty for the others
    int aboutBoxes = 0;
    QStringList questions; // the Yes/No questions asked, answered with `answerYes`
    bool answerYes = false;
    std::function<void()> onMessage;
    // When set, the voice-leading answer the builder gets (the real rules otherwise).
    std::function<bool(int)> voiceLeading;

    CTestDlg() { UseComposer(std::make_unique<CScriptedComposer>(*this)); }

    template <typename T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }

protected:
    // The window's composer, asking the test for the voice-leading answers where it gives them.
    class CScriptedComposer : public CHarmonyCore {
    public:
        explicit CScriptedComposer(const CTestDlg& dlg) : m_dlg(dlg) {}
        bool CheckVoiceLeading(int index) const override {
            return m_dlg.voiceLeading ? m_dlg.voiceLeading(index)
                                      : CHarmonyCore::CheckVoiceLeading(index);
        }

    private:
        const CTestDlg& m_dlg;
    };

    void ShowMessage(const QString& text, const QString& detail) override {
        messages << text;
        details << detail;
        if (onMessage)
            onMessage();
    }
    void ShowAdvice(const QString& text, const QString& advice, const QString& detail) override {
        advices << advice;
        ShowMessage(text, detail);
    }
    void RunAboutBox() override { ++aboutBoxes; }
    bool AskYesNo(const QString& text, const QString&) override {
        questions << text;
        return answerYes;
    }
};

// A clock that never waits: each wait dispatches what is pending and moves the time on, by at
// most 50 ms, so that a playback or the closing window's last events take no real time while
// what a test posts (a close, a signal's notice) still lands within the chord it was meant for.
inline CMainDlg::CClock FakeClock() {
    auto now = std::make_shared<std::uint32_t>(0);
    return {[now] { return *now; },
            [now](std::uint32_t maxMs) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                *now += std::min<std::uint32_t>(maxMs, 50);
            }};
}

// A chord of C major (or of another key), described and voiced by hand. `notes` are the MIDI
// notes of bass, tenor, alto and soprano.
inline CChord MakeChord(int root, int size, int inversion, std::array<int, 4> notes, int tonic = 0,
                        bool minor = false, int extra = -1) {
    CChord chord;
    chord.m_tonic = static_cast<std::int16_t>(tonic);
    chord.m_minor = minor ? 1 : 0;
    chord.FillScale();
    chord.m_root = static_cast<std::int16_t>(root);
    chord.m_size = static_cast<std::int16_t>(size);
    chord.m_inversion = static_cast<std::int16_t>(inversion);
    chord.m_extra = static_cast<std::int16_t>(extra);
    for (int v = 0; v < 4; ++v) {
        chord.m_voices[v].m_octave = static_cast<std::int16_t>((notes[v] - 36) / 12);
        chord.m_voices[v].m_pitch = static_cast<std::int16_t>((notes[v] - 36) % 12);
        // Root, third, fifth, root: no voice on the degrees that carry marks unless a test
        // says so.
        static constexpr int kSteps[4] = {0, 2, 4, 0};
        chord.m_voiceDegree[v] = static_cast<std::int16_t>((root + kSteps[v]) % 7);
    }
    return chord;
}

} // namespace varto::test
