#include "checker/LocalKeys.h"
#include "model/Degrees.h"

#include <algorithm>

namespace varto {

namespace {

bool SameKey(const CCheckKey& a, const CCheckKey& b) {
    return a.tonic == b.tonic && a.minor == b.minor;
}

// The close keys of a key: one accidental away in either mode, and the relative.
std::vector<CCheckKey> CloseKeys(const CCheckKey& key) {
    std::vector<CCheckKey> keys;
    for (int fifths = key.fifths - 1; fifths <= key.fifths + 1; ++fifths)
        for (const bool minor : {false, true}) {
            if (fifths < -7 || fifths > 7)
                continue;
            const CCheckKey k = KeyFromSignature(fifths, minor);
            if (!SameKey(k, key))
                keys.push_back(k);
        }
    return keys;
}

bool Named(const CRecognised& r) {
    return IsNamedChord(r);
}

// The tonic triad in root position, its third perhaps left out (a phrase closing on a bare
// fifth), or in minor with the Picardy third.
bool IsRootTonic(const CRecognised& r, const CCheckKey& key) {
    const CChord& c = r.chord;
    if (r.status == ERecognition::kOutsideTheCourse)
        return r.outside == CRecognised::EOutside::kPicardyThird && c.m_tonic == key.tonic &&
               c.m_inversion == 0;
    return Named(r) && c.m_root == 0 && c.m_size == 3 && c.m_inversion == 0;
}

// V or V7 (in any position), or VII7, with the key's leading tone sung: the dominant of a
// cadence. The natural dominant of minor has none.
bool IsCadenceDominant(const CRecognised& r, const CCheckKey& key, const CVertical& v) {
    const CChord& c = r.chord;
    if (r.status != ERecognition::kCourseChord ||
        !(c.m_root == 4 || (c.m_root == 6 && c.m_size == 4)))
        return false;
    for (int k = 0; k < 4; ++k)
        if (c.m_voiceDegree[k] == kDegreeVII && Mod12(v.notes[k].midi) == Mod12(key.tonic - 1))
            return true;
    return false;
}

const CVertical* LastComplete(const std::vector<CVertical>& verticals, int& at) {
    for (at = static_cast<int>(verticals.size()) - 1; at >= 0; --at)
        if (verticals[static_cast<std::size_t>(at)].Complete())
            return &verticals[static_cast<std::size_t>(at)];
    return nullptr;
}

bool SamePitchClasses(const CVertical& a, const CVertical& b) {
    unsigned pa = 0, pb = 0;
    for (int k = 0; k < 4; ++k) {
        pa |= 1u << Mod12(a.notes[k].midi);
        pb |= 1u << Mod12(b.notes[k].midi);
    }
    return pa == pb;
}

} // namespace

bool IsTonicOf(const CRecognised& r, const CCheckKey& key) {
    const CChord& c = r.chord;
    if (r.status == ERecognition::kOutsideTheCourse)
        return r.outside == CRecognised::EOutside::kPicardyThird && c.m_tonic == key.tonic;
    return Named(r) && c.m_tonic == key.tonic && c.m_root == 0 && c.m_size == 3;
}

std::optional<CCheckKey> KeyOfTheClosingCadence(const std::vector<CVertical>& verticals,
                                                const CCheckKey& key) {
    int last = -1;
    const CVertical* end = LastComplete(verticals, last);
    if (!end || IsTonicOf(RecogniseChordWide(end->notes, key, end->symbol), key))
        return std::nullopt;
    // A work that opens on the tonic of its signature's key is in that key, whatever its end.
    const CVertical* start = nullptr;
    for (const CVertical& v : verticals)
        if (v.Complete()) {
            start = &v;
            break;
        }
    if (IsTonicOf(RecogniseChordWide(start->notes, key, start->symbol), key))
        return std::nullopt;
    // The chord before the final harmony (struck again or moved within under the fermata).
    int before = last - 1;
    while (before >= 0 && verticals[static_cast<std::size_t>(before)].Complete() &&
           SamePitchClasses(verticals[static_cast<std::size_t>(before)], *end))
        --before;
    if (before < 0 || !verticals[static_cast<std::size_t>(before)].Complete())
        return std::nullopt;
    const CVertical& dominant = verticals[static_cast<std::size_t>(before)];
    // How many verticals are chords of the course in a key.
    const auto named = [&](const CCheckKey& k) {
        int count = 0;
        for (const CVertical& v : verticals)
            count += v.Complete() &&
                     RecogniseChord(v.notes, k, v.symbol).status == ERecognition::kCourseChord;
        return count;
    };
    std::optional<int> namedHome; // named(key), worked out when first asked
    for (const CCheckKey& k : CloseKeys(key)) {
        if (Mod12(end->notes[0].midi) != k.tonic ||
            !IsRootTonic(RecogniseChordWide(end->notes, k, end->symbol), k))
            continue;
        // Its dominant leads to the last chord; or the work opens on the key's tonic too (a
        // plagal close) and the key names its chords as well as the signature's does: a MIDI
        // file's fis moll that says nothing of its mode and closes IV - I under the Picardy
        // third, not A dur.
        if (IsCadenceDominant(RecogniseChord(dominant.notes, k, dominant.symbol), k, dominant) ||
            (IsTonicOf(RecogniseChordWide(start->notes, k, start->symbol), k) &&
             named(k) >= (namedHome ? *namedHome : *(namedHome = named(key)))))
            return k;
    }
    return std::nullopt;
}

std::vector<CKeyStretch> FindKeyStretches(const std::vector<CVertical>& verticals,
                                          const std::vector<CRecognised>& home,
                                          const CCheckKey& key, int beatsPerBar) {
    std::vector<CKeyStretch> stretches;
    const int n = static_cast<int>(verticals.size());
    if (n < 3)
        return stretches;
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    const auto strong = [&](int i) { return StrongBeat(verticals[at(i)], beatsPerBar); };
    const auto homeTonic = [&](int i) { return IsTonicOf(home[at(i)], key); };
    const auto ofHome = [&](int i) { return home[at(i)].status == ERecognition::kCourseChord; };

    // Within a phrase, a key must show itself in a chord that is none of the main key's:
    // how many there are before each vertical.
    std::vector<int> foreignBefore(at(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        foreignBefore[at(i) + 1] = foreignBefore[at(i)] + (ofHome(i) ? 0 : 1);
    const auto sounds = [&](int i, int pc) {
        if (i >= n || !verticals[at(i)].Complete())
            return false;
        for (const CReadNote& note : verticals[at(i)].notes)
            if (Mod12(note.midi) == pc)
                return true;
        return false;
    };

    // Every vertical read in each close key, with what the search asks of it there, each once.
    struct CKeyReading {
        CCheckKey key;
        std::vector<CRecognised> chords;
        // A chord of the key: of its course, or built wrongly there and no chord of the course
        // in the main key. In minor, a chord with the raised sixth belongs to the key only as
        // the melodic minor rises, to the raised seventh (or on with the raised sixth): E G C#
        // G going on to D major is no chord of e moll.
        std::vector<bool> fits;
        // Where the way back to a pivot from the vertical ends: over the chords of the key
        // within the phrase (a fermata ends the phrase before), the work's first chord left to
        // the main key, and the main key's tonic the last chord it takes (I of c moll as VI of
        // Es dur).
        std::vector<int> pivot;
        // How many chords on II, IV or VI of the key come before each vertical: a cadence comes
        // from the subdominant's side.
        std::vector<int> subdominantsBefore;
    };
    std::vector<CKeyReading> readings;
    for (const CCheckKey& k : CloseKeys(key)) {
        CKeyReading r{k, std::vector<CRecognised>(at(n)), std::vector<bool>(at(n), false),
                      std::vector<int>(at(n), 0), std::vector<int>(at(n) + 1, 0)};
        for (int i = 0; i < n; ++i)
            if (verticals[at(i)].Complete())
                r.chords[at(i)] =
                    RecogniseChord(verticals[at(i)].notes, k, verticals[at(i)].symbol);
        for (int i = 0; i < n; ++i) {
            const CRecognised& c = r.chords[at(i)];
            const bool raisedSixth = k.minor && sounds(i, Mod12(k.tonic + 9)) &&
                                     !sounds(i + 1, Mod12(k.tonic + 11)) &&
                                     !sounds(i + 1, Mod12(k.tonic + 9));
            r.fits[at(i)] = verticals[at(i)].Complete() && !raisedSixth &&
                            (c.status == ERecognition::kCourseChord ||
                             (c.status == ERecognition::kFaultyChord && !ofHome(i)));
            const std::int16_t root = c.chord.m_root;
            r.subdominantsBefore[at(i) + 1] =
                r.subdominantsBefore[at(i)] + (Named(c) && (root == 1 || root == 3 || root == 5));
            const int before = i - 1;
            r.pivot[at(i)] = before >= 1 && r.fits[at(before)] && !verticals[at(before)].fermata
                                 ? (homeTonic(before) ? before : r.pivot[at(before)])
                                 : i;
        }
        readings.push_back(std::move(r));
    }

    // The work's closing cadence is the main key's: the final harmony (struck again or moved
    // within) and the chord before it are in no stretch.
    int limit = n - 1;
    while (limit > 0 && verticals[at(limit - 1)].Complete() && verticals[at(n - 1)].Complete() &&
           SamePitchClasses(verticals[at(limit - 1)], verticals[at(n - 1)]))
        --limit;
    limit -= 2; // the last vertical a stretch may take

    int from = 0; // the first vertical a stretch may take: after the stretch before
    for (int c = 2; c <= limit; ++c) {
        const CVertical& tonic = verticals[at(c)];
        if (!tonic.Complete() || c < from + 2 || !(tonic.fermata || strong(c)))
            continue;
        for (const CKeyReading& reading : readings) {
            const CCheckKey& k = reading.key;
            const auto& chords = reading.chords;
            const auto fits = [&](int i) { return reading.fits[at(i)]; };
            const int d = c - 1;
            if (!IsRootTonic(chords[at(c)], k) || !verticals[at(d)].Complete() ||
                !IsCadenceDominant(chords[at(d)], k, verticals[at(d)]) ||
                (verticals[at(d)].fermata && !tonic.fermata))
                continue;
            // Back to the pivot. The dominant may sound over more than one onset.
            int dominant = d;
            while (dominant - 1 >= from && verticals[at(dominant - 1)].Complete() &&
                   !verticals[at(dominant - 1)].fermata &&
                   SamePitchClasses(verticals[at(dominant - 1)], verticals[at(d)]))
                --dominant;
            int s = std::max(reading.pivot[at(dominant)], from);
            // A chord on II, IV or VI of the key before its dominant. Without one, the
            // dominant and its chord are a secondary dominant and its chord, named as such
            // (V6/VI - VI).
            const auto subdominantFrom = [&](int first) {
                return first < dominant && reading.subdominantsBefore[at(dominant)] >
                                               reading.subdominantsBefore[at(first)];
            };
            if (!subdominantFrom(s))
                continue;
            // The main key's tonic is the pivot only where no chord after it is (fis moll: I
            // - IV6/5 = A dur: II6/5 - V - I turns at IV6/5).
            if (homeTonic(s) && subdominantFrom(s + 1))
                ++s;
            // Within a phrase, the key must show itself in a chord that is none of the main key.
            if (!tonic.fermata && foreignBefore[at(c) + 1] == foreignBefore[at(s)])
                continue;
            // On while the chords are the key's (or a secondary dominant of the key going to
            // one of its chords) and the main key's tonic does not return.
            int e = c;
            while (e + 1 < n && !homeTonic(e + 1)) {
                if (fits(e + 1)) {
                    ++e;
                    continue;
                }
                // A secondary dominant, perhaps over more than one onset, and the chord it
                // goes to.
                int x = e + 1;
                while (x < n && verticals[at(x)].Complete() && !fits(x)) {
                    const CVertical& v = verticals[at(x)];
                    const CRecognised wide = RecogniseChordWide(v.notes, k, v.symbol);
                    if (wide.status != ERecognition::kOutsideTheCourse ||
                        wide.outside != CRecognised::EOutside::kSecondaryDominant)
                        break;
                    ++x;
                }
                if (x == e + 1 || x >= n || !fits(x) || homeTonic(x))
                    break;
                e = x;
            }
            // The stretch ends with the last chord that speaks for the key: its dominant (with
            // the leading tone), a secondary dominant of it, or, within the cadence's phrase,
            // its tonic. The chords after it that both keys share lead back into the main key.
            e = std::min(e, limit);
            int phraseEnd = c;
            while (phraseEnd < e && !verticals[at(phraseEnd)].fermata)
                ++phraseEnd;
            while (e > c) {
                const CVertical& v = verticals[at(e)];
                const CRecognised& r = chords[at(e)];
                if (IsCadenceDominant(r, k, v) || (e <= phraseEnd && IsRootTonic(r, k)) || !fits(e))
                    break;
                --e;
            }
            // A stretch going on in the same key after the main key's tonic sounded in it (as IV
            // of the dominant's key: G - C - D7 - G in C dur) is one stretch.
            if (!stretches.empty() && stretches.back().last + 1 == s &&
                SameKey(stretches.back().key, k)) {
                stretches.back().last = e;
                stretches.back().modulation = stretches.back().modulation || tonic.fermata;
            } else {
                stretches.push_back({s, e, c, k, tonic.fermata, {}, {}});
            }
            from = e + 1;
            c = e;
            break;
        }
    }
    return stretches;
}

} // namespace varto
