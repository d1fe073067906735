// The nearest correction of a finding in a student's work: the chord (or the two chords) at
// fault voiced anew with the fewest notes changed, then the smallest moves, so that the finding
// is gone and the checker finds nothing new (generator/Realizer.h does the search).
#pragma once

#include "checker/Checker.h"
#include "checker/Report.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varto {

struct CNoteChange {
    int voice = 0;          // 0 bass .. 3 soprano
    int from = -1, to = -1; // MIDI notes
};

struct CChordChange {
    int vertical = -1;
    CChord chord;           // the corrected chord
    bool newSymbol = false; // the chord itself changes, not only its voicing
    std::vector<CNoteChange> notes;
};

struct CCorrection {
    bool found = false;
    std::vector<CChordChange> chords;
};

// Whether the finding's kind is one that a correction of the notes can mend (the rules of
// voice leading and of the strict style; not the reading's findings nor the topic's).
bool IsMendable(const CFinding& finding);

// The correction of result.findings[finding], never changing a voice of `fixedVoices` (bit v:
// voice v was given by the exercise). Not found when the finding is of no mendable kind, when a
// vertical of the work is no chord of the course, or when no voicing in reach mends it.
CCorrection MendFinding(const CCheckResult& result, const CCheckOptions& options, int finding,
                        std::uint8_t fixedVoices = 0);

// The voices a correction of a checked work keeps. `fixed` it never changes: the voice the
// exercise gave. `kept` it changes only where the other voices cannot mend as nearly (as few
// notes changed, every chord's symbol kept): the bass and
// the soprano of an exercise that does not say which voice it gave, either of which may be the
// given line, as a teacher mends in an inner voice what an inner voice can mend as well.
struct CKeptVoices {
    std::uint8_t fixed = 0;
    std::uint8_t kept = 0;
};
CKeptVoices KeptVoices(const CCheckResult& result);

CCorrection MendFinding(const CCheckResult& result, const CCheckOptions& options, int finding,
                        CKeptVoices keep);

// The correction's words in the language: "chord 5: tenor G3 → A3, alto C4 → D4", with the new
// symbol where the chord itself changes ("chord 5, V6 → V: bass B2 → G2"); "аккорд 5: тенор
// G3 → A3" in Russian.
std::string CorrectionText(const CCheckResult& result, const CCorrection& correction,
                           ECheckLanguage language);

// The work with a correction's chords in place of its own (for checking it again, playing it).
CReadWork CorrectedWork(const CReadWork& work, const CCorrection& correction);

// Every finding mended, one correction after another: each time the correction (of any
// finding) that leaves the fewest errors, until none is left or none can be mended. The
// corrected work's check is returned, with the corrections in the order they were made.
struct CMendedWork {
    CCheckResult result;
    std::vector<CCorrection> corrections;
    // Per correction, the work as checked when it was found (the first: the work as written),
    // to name the notes it changes.
    std::vector<CCheckResult> before;
};
CMendedWork MendAll(const CCheckResult& result, const CCheckOptions& options,
                    std::uint8_t fixedVoices = 0, int rounds = 12);
CMendedWork MendAll(const CCheckResult& result, const CCheckOptions& options, CKeptVoices keep,
                    int rounds = 12);

} // namespace varto
