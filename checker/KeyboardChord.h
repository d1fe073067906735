// The chord a student holds down on a MIDI keyboard, named in the key the window has set. Keys
// come and go one at a time; as soon as exactly four are held the vertical (lowest note the
// bass) is recognised. Letting go keeps the last reading on show, so the student can read the
// symbol with the hands off the keys; a fifth key makes the reading "too many notes".
#pragma once

#include "checker/Recognition.h"
#include "output/MidiInput.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace varto {

enum class EKeyboardChord : std::uint8_t {
    kNothingYet,      // four keys have not yet been held together
    kCourseChord,     // the four held notes are a chord of the course: `symbol` names it
    kNotACourseChord, // four notes that are no chord of the course in this key
    kTooManyNotes,    // more than four keys held at once
};

struct CKeyboardReading {
    EKeyboardChord state = EKeyboardChord::kNothingYet;
    std::string symbol;                       // with kCourseChord: "V6/5", "II7", ...
    std::array<int, 4> notes{-1, -1, -1, -1}; // the four notes read, bass first
    bool operator==(const CKeyboardReading&) const = default;
};

class CKeyboardChord {
public:
    explicit CKeyboardChord(const CCheckKey& key = KeyFromTonic(0, false)) : m_key(key) {}

    // A new key (tonic and mode): the last four notes read are named again in it.
    void SetKey(const CCheckKey& key);
    // One key pressed or let go. True when the reading changed.
    bool Press(const CMidiKey& key);
    // Every key let go (the port was closed or changed); the reading stays.
    void ReleaseAll() { m_held.clear(); }

    const CKeyboardReading& Reading() const { return m_reading; }
    int HeldCount() const { return static_cast<int>(m_held.size()); }

private:
    void Recognise();

    CCheckKey m_key;
    // Sounding notes; one note played on two channels sounds once.
    std::multiset<int> m_held;
    CKeyboardReading m_reading;
};

} // namespace varto
