// Mending a student's chords: faults planted in the composer's strict exercises (one note of one
// chord moved to another tone of its chord) are each mended by the nearest correction, which
// the checker then finds clean; for every kind of finding the planted faults show, the
// correction is as near as undoing the plant; a given voice is never changed.
#include "checker/Mend.h"
#include "checker/Checker.h"
#include "checker/Readers.h"
#include "generator/HarmonyCore.h"
#include "model/Degrees.h"
#include "model/Random.h"

#include "support/StrictExercise.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace varto {
namespace {

using test::ComposeStrict;

CReadWork WorkOf(const std::vector<CChord>& chords, int beats) {
    CReadWork work;
    work.source = "planted";
    for (std::size_t i = 0; i < chords.size(); ++i) {
        CVertical v;
        v.beatIndex = static_cast<int>(i);
        v.bar = static_cast<int>(i) / beats + 1;
        v.beat = static_cast<int>(i) % beats + 1;
        v.count = 4;
        for (int k = 0; k < 4; ++k)
            v.notes[k] = CReadNote{chords[i].GetNote(static_cast<std::int16_t>(k)), -1, 0};
        work.verticals.push_back(v);
    }
    return work;
}

CCheckOptions Options(const std::vector<CChord>& chords, int topic, int beats) {
    CCheckOptions o;
    o.settings.tonic = chords.front().m_tonic;
    o.settings.minor = chords.front().m_minor != 0;
    o.settings.beatsPerBar = beats;
    o.topic = topic;
    o.strict = true;
    return o;
}

std::string NotesText(const CCheckResult& r) {
    std::string s;
    for (std::size_t i = 0; i < r.work.verticals.size(); ++i) {
        s += i ? " | " : "";
        for (int k = 0; k < 4; ++k)
            s += std::to_string(r.work.verticals[i].notes[k].midi) + " ";
        s += std::to_string(static_cast<int>(r.chords[i].status));
    }
    std::string f;
    for (const CFinding& x : r.findings)
        f += std::string(CheckRow(x.check).id) + "@" + std::to_string(x.first) + " ";
    return s + "; " + f;
}

int Faults(const CCheckResult& r) {
    int n = 0;
    for (const CFinding& f : r.findings)
        n += IsError(CheckRow(f.check).severity);
    return n;
}

// Moves one voice of one chord to another note of a tone of its chord, within two octaves of
// where it was; the chords stay chords of the course.
bool Plant(CReadWork& work, const std::vector<CChord>& chords, std::mt19937& draw, int& at,
           int& voice) {
    at = 1 + static_cast<int>(draw() % (chords.size() - 1));
    voice = static_cast<int>(draw() % 4);
    const CChord& c = chords[static_cast<std::size_t>(at)];
    const int was = c.GetNote(static_cast<std::int16_t>(voice));
    std::vector<int> options;
    for (int midi = was - 7; midi <= was + 7; ++midi) {
        if (midi == was)
            continue;
        for (int k = 0; k < 4; ++k)
            if (Mod12(midi) == c.m_voices[k].m_pitch && (voice != 0 || k == 0))
                options.push_back(midi);
    }
    if (options.empty())
        return false;
    work.verticals[static_cast<std::size_t>(at)].notes[voice].midi =
        options[draw() % options.size()];
    return true;
}

struct CSurvey {
    int planted = 0, faulty = 0, clean = 0;
    std::map<ECheck, int> kinds;         // findings met by kind
    std::map<ECheck, int> nearAsUndoing; // ... whose correction changes one note
};

// A few thousand plants; under the address sanitizer, which runs the search some fifty times
// slower, a few hundred.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPlanted = 300;
#else
constexpr int kPlanted = 2000;
#endif

TEST(Mend, PlantedFaultsAreMendedAndCheckClean) {
    std::mt19937 draw(7);
    CSurvey s;
    for (std::uint32_t seed = 1; s.planted < kPlanted; ++seed) {
        const int topic = static_cast<int>(seed % 12);
        const int mode = topic == 6 ? 0 : static_cast<int>(seed / 12 % 2);
        const int meter = static_cast<int>(seed / 24 % 2);
        const int beats = meter + 2;
        const int length = 6 + static_cast<int>(seed % 8);
        const std::vector<CChord> chords =
            ComposeStrict(topic, static_cast<int>(seed * 7 % 12), mode, meter, length, seed);
        // The rules alone: a plant that takes the topic's chord away has nothing to mend.
        const CCheckOptions options = Options(chords, -1, beats);
        CReadWork work = WorkOf(chords, beats);
        const CCheckResult unplanted = CheckWork(work, options);
        ASSERT_EQ(Faults(unplanted), 0) << "seed " << seed;
        int at = 0, voice = 0;
        if (!Plant(work, chords, draw, at, voice))
            continue;
        ++s.planted;
        CCheckResult r = CheckWork(work, options);
        if (Faults(r) == 0)
            continue;
        ++s.faulty;
        // Every finding's own correction is as near as undoing the plant: one note changed.
        // (Where a vertical is no chord of the course, that is the one finding to mend first.)
        bool named = true;
        for (const CRecognised& c : r.chords)
            named = named && (c.status == ERecognition::kCourseChord ||
                              c.status == ERecognition::kFaultyChord);
        for (std::size_t i = 0; i < r.findings.size(); ++i) {
            if (!IsMendable(r.findings[i]) ||
                (!named && r.findings[i].check != ECheck::kNotACourseChord))
                continue;
            // A remark the exercise had before the plant is not the plant's to undo.
            const CFinding& f = r.findings[i];
            if (std::any_of(unplanted.findings.begin(), unplanted.findings.end(),
                            [&](const CFinding& g) {
                                return g.check == f.check && g.first == f.first &&
                                       g.second == f.second && g.voices == f.voices;
                            }))
                continue;
            const CCorrection c = MendFinding(r, options, static_cast<int>(i));
            ++s.kinds[r.findings[i].check];
            int notes = 0;
            for (const CChordChange& change : c.chords)
                notes += static_cast<int>(change.notes.size());
            if (c.found && notes == 1)
                ++s.nearAsUndoing[r.findings[i].check];
        }
        // Mending one finding after another leaves a clean work; each correction takes its
        // finding away and brings nothing new, so the errors only ever fall.
        const CMendedWork mended = MendAll(r, options);
        CCheckResult step = r;
        for (const CCorrection& c : mended.corrections) {
            const CCheckResult next = CheckWork(CorrectedWork(step.work, c), options);
            ASSERT_LE(Faults(next), Faults(step)) << "seed " << seed;
            step = next;
        }
        r = mended.result;
        s.clean += Faults(r) == 0;
        if (Faults(r) != 0)
            std::cout << "not mended: seed " << seed << ": " << NotesText(r) << "\n";
    }
    // Now and then a correction that keeps a finding already there leads where the rest cannot
    // be mended one chord at a time.
    EXPECT_GE(s.clean * 100, s.faulty * 99);
    EXPECT_GT(s.faulty, kPlanted / 2);
    std::string kinds;
    for (const auto& [kind, n] : s.kinds) {
        kinds += std::string(CheckRow(kind).id) + " " + std::to_string(n) + " (" +
                 std::to_string(s.nearAsUndoing[kind]) + " by one note); ";
        // The plant changed one note, so undoing it is a correction of one note: the nearest
        // correction changes no more.
        EXPECT_EQ(s.nearAsUndoing[kind], n) << CheckRow(kind).id;
    }
    RecordProperty("planted", s.planted);
    RecordProperty("faulty", s.faulty);
    RecordProperty("clean after mending", s.clean);
    RecordProperty("kinds", kinds);
    std::cout << "planted " << s.planted << ", with findings " << s.faulty
              << ", clean after mending " << s.clean << "\n"
              << kinds << "\n";
}

// A note text's exercise as the cases below write it: C dur, two beats a bar, the strict style.
CCheckOptions StrictInCTwoBeats() {
    CCheckOptions options;
    options.settings.tonic = 0;
    options.settings.minor = false;
    options.settings.beatsPerBar = 2;
    options.strict = true;
    return options;
}

// Known corrections, as a teacher writes them: where two notes must change either way, the
// student's chord stays on its degree (IV re-voiced with its common tone held, not IV turned
// into II6), and a chord whose notes change within its harmony is not called a new chord.
TEST(Mend, KnownCorrectionsKeepTheStudentsHarmony) {
    struct CCase {
        const char* notes;
        ECheck check;       // the finding to mend
        const char* wanted; // its correction's words
    };
    const CCase cases[] = {
        // IV -> V with every voice rising: the fifths and octaves go when IV keeps C5.
        {"C3 G3 E4 C5 | F3 A3 C4 F4 | G3 B3 D4 G4 | C3 G3 E4 C5",
         RulebookCheck(EVoiceRule::kConsecutiveIntervals),
         "chord 2: alto C4 → F4, soprano F4 → C5"},
        {"C3 G3 E4 C5 | F3 A3 C4 F4 | G3 B3 D4 G4 | C3 G3 E4 C5",
         RulebookCheck(EVoiceRule::kAllVoicesOneWay), "chord 2: soprano F4 → C5"},
        // IV -> V in octaves with the bass, V without its fifth: V completed is still V.
        {"C3 G3 C4 E4 | F2 A3 C4 F4 | G2 G3 B3 G4 | E2 G3 C4 G4",
         RulebookCheck(EVoiceRule::kConsecutiveIntervals), "chord 3: soprano G4 → D4"},
    };
    for (const CCase& k : cases) {
        CReadWork work;
        std::string error;
        ASSERT_TRUE(ReadNoteText(k.notes, 2, work, error)) << error;
        const CCheckOptions options = StrictInCTwoBeats();
        const CCheckResult r = CheckWork(std::move(work), options);
        const auto f = std::find_if(r.findings.begin(), r.findings.end(),
                                    [&](const CFinding& x) { return x.check == k.check; });
        ASSERT_NE(f, r.findings.end()) << k.notes;
        const CCorrection c = MendFinding(r, options, static_cast<int>(f - r.findings.begin()));
        ASSERT_TRUE(c.found) << k.notes;
        EXPECT_EQ(CorrectionText(r, c, ECheckLanguage::kEnglish), k.wanted) << k.notes;
    }
}

// A given voice keeps its notes: the bass of a bass exercise is never corrected, even where
// the nearest correction would move it.
TEST(Mend, GivenVoiceIsNeverChanged) {
    // Faults planted in one exercise, each mended with the bass given and with the soprano
    // given.
    const std::vector<CChord> chords = ComposeStrict(1, 0, 0, 0, 8, 11);
    std::mt19937 draw(3);
    int checked = 0;
    for (int round = 0; round < 200 && checked < 40; ++round) {
        CReadWork work = WorkOf(chords, 2);
        int at = 0, voice = 0;
        if (!Plant(work, chords, draw, at, voice))
            continue;
        const CCheckOptions options = Options(chords, 1, 2);
        const CCheckResult r = CheckWork(work, options);
        for (std::size_t i = 0; i < r.findings.size(); ++i) {
            if (!IsMendable(r.findings[i]))
                continue;
            for (const std::uint8_t fixed : {std::uint8_t{1}, std::uint8_t{8}}) {
                const CCorrection c = MendFinding(r, options, static_cast<int>(i), fixed);
                for (const CChordChange& change : c.chords)
                    for (const CNoteChange& n : change.notes)
                        EXPECT_FALSE(fixed & (1u << n.voice));
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10);
}

// An exercise that does not say which voice it gave may have given either outer voice: its
// corrections keep the bass and the soprano while the inner voices alone can mend, and move
// them only where nothing else does; said to give none (`--given none`), the nearest
// correction is free to move them. The file's own word (Varto's `given` field, a part named
// for the given voice) is the given voice.
TEST(Mend, AnExerciseThatDoesNotSayKeepsItsOuterVoices) {
    struct CCase {
        const char* notes;
        ECheck check;
        const char* unsaid; // the correction where the work says nothing
        const char* none;   // ... where it says that no voice was given
    };
    const CCase cases[] = {
        // VI with its tenor on C3 in fifths with the soprano into I6: the tenor takes E3 again,
        // or the next soprano leaves G4.
        {"C3 E3 G3 C4 | E2 E3 G3 C4 | A2 C3 A3 C4 | E2 G3 C4 G4 | G2 G3 B3 D4 | C3 E3 G3 C4",
         RulebookCheck(EVoiceRule::kConsecutiveIntervals), "chord 3: tenor C3 → E3",
         "chord 4: soprano G4 → E4"},
        // V7 with its seventh doubled and no fifth: the tenor takes the fifth, or the soprano
        // leaves the seventh.
        {"C3 G3 C4 E4 | F2 A3 D4 F4 | G2 F3 B3 F4 | E2 E3 C4 G4 | G2 F3 B3 D4 | C3 E3 G3 C4",
         ECheck::kFaultyChord, "chord 3: tenor F3 → D3", "chord 3, V7 → V76: soprano F4 → E4"},
        // Octaves between the outer voices: only an outer voice can mend them.
        {"C3 G3 E4 C5 | F3 A3 C4 F4 | G3 B3 D4 G4 | C3 G3 E4 C5",
         RulebookCheck(EVoiceRule::kConsecutiveIntervals), "chord 2: alto C4 → F4, soprano F4 → C5",
         "chord 2: alto C4 → F4, soprano F4 → C5"},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.notes);
        for (const bool said : {false, true}) {
            CReadWork work;
            std::string error;
            ASSERT_TRUE(ReadNoteText(k.notes, 2, work, error)) << error;
            CCheckOptions options = StrictInCTwoBeats();
            if (said)
                options.given = 0;
            const CCheckResult r = CheckWork(std::move(work), options);
            EXPECT_EQ(r.givenSaid, said);
            EXPECT_EQ(r.given, 0);
            const auto f = std::find_if(r.findings.begin(), r.findings.end(),
                                        [&](const CFinding& x) { return x.check == k.check; });
            ASSERT_NE(f, r.findings.end());
            const CCorrection c =
                MendFinding(r, options, static_cast<int>(f - r.findings.begin()), KeptVoices(r));
            ASSERT_TRUE(c.found);
            EXPECT_EQ(CorrectionText(r, c, ECheckLanguage::kEnglish), said ? k.none : k.unsaid);
        }
    }
}

} // namespace
} // namespace varto
