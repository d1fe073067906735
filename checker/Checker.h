// Judging a student's four-part writing: every vertical named as a chord of the course, every
// succession judged by every rule of the rulebook, the topic's vocabulary if one is given, and
// a mark.
#pragma once

#include "checker/Findings.h"
#include "checker/LocalKeys.h"
#include "checker/Recognition.h"
#include "checker/Work.h"

#include <array>
#include <vector>

namespace varto {

struct CCheckOptions {
    CWorkSettings settings;
    int topic = -1; // topic index 0..11, -1 none: no chord is refused for its topic
    bool strict = false;
    // The voice the exercise gave (bit v: voice v, 0 bass .. 3 soprano; 0 none), whose own line
    // the student did not write: the faults of that line alone (its range, its leaps, its
    // repeated notes, its leading tone and altered degrees, the bass over the bar line) are
    // remarks. By the work: what the file says (CReadWork::given), else real music read with
    // its non-chord tones (a chorale, the hymn's melody in the soprano) gives its soprano, an
    // exercise of one chord a beat nothing.
    static constexpr int kGivenByTheWork = -1;
    int given = kGivenByTheWork;
};

// The mark a teacher can give. Every finding deducts the points of its severity from 100
// (serious 10, moderate 5, minor 2, a note nothing), down to 0; 95 points and more give the
// mark 5, 80 and more 4, 60 and more 3, less 2.
struct CMark {
    int points = 100;
    int mark = 5;
    int findings = 0; // errors: the findings that deduct points
    int remarks = 0;  // remarks: writing a teacher may accept
    std::array<int, static_cast<std::size_t>(ECheck::kCount)> counts{}; // every finding by kind
};
CMark MarkFor(const std::vector<CFinding>& findings);
int MarkForPoints(int points);

struct CCheckResult {
    CReadWork work;
    CCheckKey key;
    int beatsPerBar = 2;
    bool strict = false;    // judged by the strict style's rules too
    std::uint8_t given = 0; // the given voice (bit v: voice v), its line not judged
    // Whether the command, the file or the music said which voice was given (none included):
    // an exercise of one chord a beat that says nothing may have given either outer voice.
    bool givenSaid = false;
    std::vector<CRecognised> chords; // by vertical; an incomplete vertical is kNoChord
    // Real music: the stretches in a close key, whose chords are named (and judged) in it.
    std::vector<CKeyStretch> stretches;
    std::vector<CFinding> findings; // the reading's and the judging's, in the order of the work
    CMark mark;
};

CCheckResult CheckWork(CReadWork work, const CCheckOptions& options);

} // namespace varto
