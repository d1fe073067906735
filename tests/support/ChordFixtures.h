// Chords for tests, written the way a harmony student writes them: a degree symbol ("V65") and,
// where the voicing matters, the four notes from the bass up ("B2 D4 F4 G4", C4 = MIDI 60).
#pragma once

#include "model/Chord.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace varto::test {

struct CKey {
    int tonic = 0;
    bool minor = false;
};
inline constexpr CKey kCMajor{0, false};
inline constexpr CKey kAMinor{9, true};

// "C4" -> 60, "F#3" -> 54, "Ab2" -> 44.
inline int Note(std::string_view name) {
    static constexpr int kLetter[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int pc = kLetter[name.at(0) - 'A'];
    std::size_t i = 1;
    for (; i < name.size() && (name[i] == '#' || name[i] == 'b'); ++i)
        pc += name[i] == '#' ? 1 : -1;
    const int octave = std::stoi(std::string(name.substr(i)));
    return 12 * (octave + 1) + pc;
}

namespace detail {

// "V65" -> root 4, seventh chord, first inversion. Figures: none, 6, 64 (triads); 7, 65, 43, 2
// (seventh chords); 9 (ninth chord).
inline void ParseSymbol(std::string_view symbol, CChord& c) {
    static constexpr std::string_view kNumerals[7] = {"VII", "VI", "V", "IV", "III", "II", "I"};
    static constexpr int kRoots[7] = {6, 5, 4, 3, 2, 1, 0};
    for (int k = 0; k < 7; ++k) {
        if (symbol.substr(0, kNumerals[k].size()) != kNumerals[k])
            continue;
        c.m_root = static_cast<std::int16_t>(kRoots[k]);
        const std::string_view figure = symbol.substr(kNumerals[k].size());
        struct CFigure {
            std::string_view text;
            int size, inversion;
        };
        static constexpr CFigure kFigures[] = {{"", 3, 0},  {"6", 3, 1},  {"64", 3, 2},
                                               {"7", 4, 0}, {"65", 4, 1}, {"43", 4, 2},
                                               {"2", 4, 3}, {"9", 5, 0}};
        for (const CFigure& f : kFigures)
            if (f.text == figure) {
                c.m_size = static_cast<std::int16_t>(f.size);
                c.m_inversion = static_cast<std::int16_t>(f.inversion);
                return;
            }
        ADD_FAILURE() << "unknown figure in " << symbol;
        return;
    }
    ADD_FAILURE() << "unknown degree in " << symbol;
}

// The key's scale with the chord's alterations: "b6" lowers the sixth degree, "#6" and "#7"
// raise the sixth and the seventh.
inline void FillScale(CChord& c, CKey key, std::string_view alterations) {
    c.m_tonic = static_cast<std::int16_t>(key.tonic);
    c.m_minor = key.minor ? 1 : 0;
    c.FillScale();
    if (alterations.find("b6") != std::string_view::npos)
        c.m_scale[5] = static_cast<std::int16_t>((c.m_scale[5] + 11) % 12);
    if (alterations.find("#6") != std::string_view::npos)
        c.m_scale[5] = static_cast<std::int16_t>((c.m_scale[5] + 1) % 12);
    if (alterations.find("#7") != std::string_view::npos)
        c.m_scale[6] = static_cast<std::int16_t>((c.m_scale[6] + 1) % 12);
}

} // namespace detail

// A chord by its description only (no voicing): the degrees of its tones come from the chord
// model's own distribution, with the root doubled in triads and `extra` as the added tone.
inline CChord Described(std::string_view symbol, CKey key = kCMajor,
                        std::string_view alterations = {}, int extra = -1) {
    CChord c;
    detail::ParseSymbol(symbol, c);
    detail::FillScale(c, key, alterations);
    c.m_extra = static_cast<std::int16_t>(extra);
    if (extra == 3 || (extra == 5 && c.m_size == 5))
        c.m_omit[0] = 2;
    if ((extra == 5 && c.m_size == 4) || c.m_size == 5)
        c.m_omit[1] = 4;
    if (c.m_size == 3)
        c.m_doubled[0] = c.m_inversion == 2 ? 4 : 0;
    c.m_melody = static_cast<std::int16_t>(extra >= 0 ? extra : 0);
    c.DistributeTones();
    return c;
}

// A voiced chord: the symbol gives root, kind and inversion; the notes give the voices. Each
// note's degree is found in the key's scale; a note a semitone off its degree alters the chord's
// scale the way the chord model does (the lowered sixth in major, the raised sixth and seventh
// in minor), and `alterations` can alter it without a voice singing the degree. The tones are
// the degrees the voices sing.
inline CChord Chord(std::string_view symbol, std::string_view notes, CKey key = kCMajor,
                    std::string alterations = {}) {
    CChord c;
    detail::ParseSymbol(symbol, c);
    std::vector<int> midi;
    std::istringstream in{std::string(notes)};
    for (std::string name; in >> name;)
        midi.push_back(Note(name));
    if (midi.size() != 4) {
        ADD_FAILURE() << "four notes expected: " << notes;
        return c;
    }
    // Alterations that the notes ask for.
    CChord natural;
    detail::FillScale(natural, key, {});
    for (int m : midi) {
        const int pc = m % 12;
        if (!key.minor && pc == (natural.m_scale[5] + 11) % 12)
            alterations += " b6";
        if (key.minor && pc == (natural.m_scale[5] + 1) % 12)
            alterations += " #6";
        if (key.minor && pc == (natural.m_scale[6] + 1) % 12)
            alterations += " #7";
    }
    detail::FillScale(c, key, alterations);
    for (int v = 0; v < 4; ++v) {
        const int pc = midi[static_cast<std::size_t>(v)] % 12;
        int degree = -1;
        for (int d = 0; d < 7; ++d)
            if (c.m_scale[d] == pc)
                degree = d;
        if (degree < 0) {
            ADD_FAILURE() << "note " << midi[static_cast<std::size_t>(v)] << " is not in the key";
            return c;
        }
        c.m_voiceDegree[v] = static_cast<std::int16_t>(degree);
        c.m_voices[v].m_pitch = static_cast<std::int16_t>(pc);
        c.m_voices[v].m_octave =
            static_cast<std::int16_t>((midi[static_cast<std::size_t>(v)] - 36) / 12);
        c.m_tones[v] = c.m_voiceDegree[v];
    }
    const int sopranoOffset = (c.m_voiceDegree[3] - c.m_root + 7) % 7;
    c.m_melody = static_cast<std::int16_t>(sopranoOffset == 1 ? 8 : sopranoOffset);
    return c;
}

// The draws that make one Randomize produce a chord of the kind asked for, found by trying
// seeds of the platform generator: a script for CScriptedDraws.
inline std::vector<int> DrawsFor(CKey key, const std::function<bool(const CChord&)>& wanted) {
    class CRecorder final : public CDrawSource {
    public:
        explicit CRecorder(std::uint32_t seed) : m_lcg(seed) {}
        int Draw() override {
            const int v = m_lcg.Draw();
            m_draws.push_back(v);
            return v;
        }
        std::vector<int> m_draws;

    private:
        CLcgSource m_lcg;
    };
    for (std::uint32_t seed = 1; seed < 1000000; ++seed) {
        CRecorder recorder(seed);
        CDrawSourceScope scope(recorder);
        CChord c;
        c.m_tonic = static_cast<std::int16_t>(key.tonic);
        c.m_minor = key.minor ? 1 : 0;
        c.Randomize();
        if (wanted(c))
            return recorder.m_draws;
    }
    ADD_FAILURE() << "no seed draws such a chord";
    return {};
}

} // namespace varto::test
