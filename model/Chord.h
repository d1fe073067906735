// One chord of a progression: its key, its description as a harmony student names it, and the
// four sounding notes of bass, tenor, alto and soprano.
//
// Terms used throughout:
//   degree       a degree of the key's scale, 0..6 for I..VII
//   step offset  a distance above the chord's root in diatonic steps: 0 root, 2 third, 4 fifth,
//                6 seventh, 8 ninth; the added tones 3 (fourth) and 5 (sixth)
//   pitch class  semitones above C, 0..11
//   voice index  0 bass, 1 tenor, 2 alto, 3 soprano
// Every numeric field uses -1 for "not set".
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace varto {

// One sounding note of one voice. Octave 0 holds MIDI notes 36..47.
class CVoiceNote {
public:
    std::int16_t m_octave = -1;
    std::int16_t m_pitch = -1; // pitch class 0..11
};

class CChord {
public:
    // The scale tables: semitones above the tonic of the degrees I..VII.
    //                                                  I  II III IV  V  VI VII
    static constexpr std::array<std::int16_t, 7> kMajorScale = {0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<std::int16_t, 7> kMinorScale = {0, 2, 3, 5, 7, 8, 10};

    // Fields, in the order of the chord record.
    std::int16_t m_scale[7];       // pitch class of each degree, with this chord's alterations
    std::int16_t m_omit[2];        // omitted chord tones: [0] = 2 the third, [1] = 4 the fifth
    std::int16_t m_spacing;        // spacing of the voicing attempt that succeeded, 0..2
    std::int16_t m_melody;         // step offset of the soprano's tone
    CVoiceNote m_voices[4];        // the sounding notes, by voice
    std::int16_t m_tones[4];       // degrees of the tones as distributed to four slots
    std::int16_t m_voiceDegree[4]; // degree sung by each voice
    std::int16_t m_root;           // degree of the root
    std::int16_t m_size;           // 2 incomplete triad, 3 triad, 4 seventh, 5 ninth chord
    std::int16_t m_extra;          // added tone: 3 the fourth, 5 the sixth above the root
    std::int16_t m_inversion;      // chord tone in the bass: 0 root .. 3 seventh
    std::int16_t m_doubled[2];     // step offsets of chord tones that get one more voice
    std::int16_t m_tonic;          // pitch class of the key's tonic
    std::uint8_t m_minor;          // 1 minor (moll), 0 major (dur)

    CChord() { Reset(); }

    // Every field back to "not set", minor mode, voices without pitch; the octaves are kept.
    void Reset();

    // MIDI note of a voice: 36 + 12 * octave + pitch class.
    int GetNote(std::int16_t voice) const {
        return 36 + 12 * m_voices[voice].m_octave + m_voices[voice].m_pitch;
    }

    // Replaces the chord by a random voiced chord of its own key and mode.
    void Randomize();
    // Fills m_tones from the description: the chord's tones, doubled ones repeated, omitted ones
    // skipped, the added tone last.
    void DistributeTones();
    // One voicing attempt with the spacing in m_spacing; false when the tenor finds no tone.
    bool VoiceChord(bool variant);
    // Fills m_scale from the key (no alterations).
    void FillScale();
    // The harmonic alterations of the mode on m_scale: in minor the raised seventh and the raised
    // sixth, in major the lowered sixth (`sixth`; `raiseSeventh` is minor's alone).
    void AlterScale(bool sixth, bool raiseSeventh);
};

// Chords are stored by value and copied whole: no pointers, nothing on the heap.
static_assert(std::is_trivially_copyable_v<CChord>);

} // namespace varto
