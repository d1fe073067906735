// Real music in its keys. A chorale is not written in one key throughout: its phrases turn to
// the close keys and cadence there, and a modal melody may close its harmony on a chord the
// key signature calls V. The main key is decided from the closing cadence, and every stretch
// that a cadence establishes in a close key is read in that key. Internal to the checker;
// exercises of one chord a beat keep their one key.
#pragma once

#include "checker/Work.h"

#include <optional>
#include <string>
#include <vector>

namespace varto {

// Chords read in a close key: from the chord that turns to it (the pivot, a chord of both
// keys) to the last chord of that key before the music turns back.
struct CKeyStretch {
    int first = 0;    // the first vertical read in the key
    int last = 0;     // the last
    int cadence = -1; // the tonic of the cadence that establishes the key
    CCheckKey key;
    // The cadence closes a phrase (under a fermata): a modulation; else, on a strong beat
    // within the phrase, a tonicisation.
    bool modulation = false;
    // The pivots, a chord of both keys: the first chord as the key before names it ("IV6/5"),
    // and the chord after the stretch as the stretch's key names it; empty where that key does
    // not name it as a chord of the course.
    std::string pivotIn, pivotOut;
};

// The key a work closes in, where its last chord is no tonic of `key` (the key its signature
// names) but the tonic of a close key (one accidental away, or the relative), reached from that
// key's dominant with its leading tone: a modal chorale whose signature says C dur and whose
// harmony closes D - G reads in G dur. Or the work opens on that key's tonic too, closing
// plagally, and that key names as many of its chords as chords of the course as `key` does.
// Nothing where the work opens or closes on the tonic of `key`, or closes on a chord that no
// dominant leads to and the key fits no better (a half close, a plagal close of a modal melody:
// bwv370 closes C - G and stays in C dur).
std::optional<CCheckKey> KeyOfTheClosingCadence(const std::vector<CVertical>& verticals,
                                                const CCheckKey& key);

// The tonic of the key (I in any position, or the Picardy third of minor).
bool IsTonicOf(const CRecognised& chord, const CCheckKey& key);

// Every stretch in a close key of `key`, in the order of the work, none overlapping. A stretch
// is established by a cadence in that key (its dominant with the key's leading tone, then its
// tonic in root position) that closes a phrase (under a fermata) or falls on a strong beat
// (`beatsPerBar` says which). It reaches back to the pivot, the first chord of a run of chords
// of the key since the phrase began and since the tonic of `key` last sounded, and on after the
// cadence while the chords belong to the key (a secondary dominant of the key among them) and
// the tonic of `key` does not return. Within a phrase, the stretch needs a chord that is none
// of `key`; a secondary dominant and its chord alone are named as such (V7/V), not as a key.
// `home` is every vertical as named in `key`.
std::vector<CKeyStretch> FindKeyStretches(const std::vector<CVertical>& verticals,
                                          const std::vector<CRecognised>& home,
                                          const CCheckKey& key, int beatsPerBar);

} // namespace varto
