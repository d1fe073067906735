/*
 * Turns key presses into a named chord: only a press that leaves four or more distinct notes held
 * rewrites the reading. Releases just shrink the held set, so going from five keys to four still
 * reads as too many until another press.
 */
#include "checker/KeyboardChord.h"

#include "output/Notation.h"

namespace varto {

void CKeyboardChord::SetKey(const CCheckKey& key) {
    m_key = key;
    // In the other two states the notes are all -1, so there is nothing to name again.
    if (m_reading.state == EKeyboardChord::kCourseChord ||
        m_reading.state == EKeyboardChord::kNotACourseChord)
        Recognise();
}

bool CKeyboardChord::Press(const CMidiKey& key) {
    if (key.note < 0 || key.note > 127)
        return false;
    if (key.on) {
        m_held.insert(key.note);
    } else {
        // A note-off for a key we never saw pressed (held before the port was opened) is
        // simply nothing to let go.
        const auto it = m_held.find(key.note);
        if (it == m_held.end())
            return false;
        // Erasing by iterator drops one copy; erasing by value would also drop the same note still
        // held on another channel.
        m_held.erase(it);
        return false;
    }
    std::set<int> distinct(m_held.begin(), m_held.end());
    const CKeyboardReading before = m_reading;
    if (distinct.size() > 4) {
        m_reading = {};
        m_reading.state = EKeyboardChord::kTooManyNotes;
    } else if (distinct.size() == 4) {
        auto it = distinct.begin();
        for (int& n : m_reading.notes)
            n = *it++;
        Recognise();
    }
    return !(m_reading == before);
}

void CKeyboardChord::Recognise() {
    CReadNote notes[4];
    for (std::size_t i = 0; i < 4; ++i)
        notes[i].midi = m_reading.notes[i];
    const CRecognised r = RecogniseChord(notes, m_key);
    if (r.status == ERecognition::kCourseChord) {
        m_reading.state = EKeyboardChord::kCourseChord;
        m_reading.symbol = BuildSequenceText(&r.chord, 1).text;
    } else {
        m_reading.state = EKeyboardChord::kNotACourseChord;
        m_reading.symbol.clear();
    }
}

} // namespace varto
