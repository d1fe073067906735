// Varto's own progressions, exported as MusicXML and as MIDI and read back, are named chord by
// chord as they were composed and give no finding in their own topic.
#include "checker/Checker.h"
#include "checker/Readers.h"
#include "checker/Report.h"
#include "generator/HarmonyCore.h"
#include "generator/TopicRules.h"
#include "model/Random.h"
#include "output/MidiFile.h"
#include "output/MusicXml.h"
#include "output/Notation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace varto {
namespace {

struct CExportCase {
    const char* name;
    bool midi;
    bool strict = false; // composed and checked in the strict style
};

class ExportedWork : public testing::TestWithParam<CExportCase> {};

TEST_P(ExportedWork, ReadsBackWithoutAFinding) {
    const bool midi = GetParam().midi;
    const bool strict = GetParam().strict;
    int progressions = 0;
    for (int topic = 0; topic < kTopicCount; ++topic)
        for (int mode = 0; mode < 2; ++mode) {
            if (topic == 6 && mode == 1)
                continue; // harmonic major is composed in major only
            for (int meter = 0; meter < 2; ++meter)
                for (std::uint32_t seed = 1; seed <= (strict ? 6u : 22u); ++seed) {
                    CHarmonyCore core;
                    core.m_nTopic = topic;
                    core.m_nMode = mode;
                    core.m_nMeter = meter;
                    core.m_nStyle = strict ? kStyleStrict : kStyleRulebook;
                    core.m_nKey = static_cast<int>((seed * 5 + topic) % 12);
                    core.m_nLength = static_cast<std::int16_t>(2 + (seed * 7 + topic) % 23);
                    Srand(seed * 1000 + static_cast<std::uint32_t>(topic));
                    core.ComposeProgression();
                    CExportSettings settings;
                    settings.topic = topic;
                    settings.key = core.m_nKey;
                    settings.mode = mode;
                    settings.meter = meter;
                    CReadWork work;
                    std::string error;
                    const bool read =
                        midi ? ReadMidiBytes(BuildMidiFile(core.m_progression, settings), work,
                                             error)
                             : ReadMusicXmlText(BuildMusicXml(core.m_progression, settings), work,
                                                error);
                    ASSERT_TRUE(read) << error;
                    CCheckOptions options;
                    options.topic = topic;
                    options.strict = strict;
                    const CCheckResult r = CheckWork(std::move(work), options);
                    ++progressions;

                    const std::string composed = BuildSequenceText(core.m_progression).text;
                    SCOPED_TRACE("topic " + std::to_string(topic + 1) + " " + KeyName(r.key) +
                                 " meter " + std::to_string(meter) + " seed " +
                                 std::to_string(seed) + ": " + composed);
                    ASSERT_EQ(r.chords.size(), core.m_progression.size());
                    for (std::size_t i = 0; i < r.chords.size(); ++i) {
                        ASSERT_EQ(r.chords[i].status, ERecognition::kCourseChord) << i;
                        EXPECT_EQ(BuildSequenceText(&r.chords[i].chord, 1).text,
                                  BuildSequenceText(&core.m_progression[i], 1).text);
                    }
                    // No error; a remark may say what a teacher accepts (the outer voices
                    // reaching the last chord's octave). The strict composer may end a very
                    // short progression without the
                    // topic's chord; then saying so is no false finding.
                    const bool lacksTopicChord = !core.HasTopicFeature();
                    for (const CFinding& f : r.findings)
                        if (IsError(CheckRow(f.check).severity) &&
                            !(f.check == ECheck::kTopicChordMissing && lacksTopicChord))
                            ADD_FAILURE() << FindingText(r, f, ECheckLanguage::kEnglish);
                    if (testing::Test::HasFailure())
                        return;
                }
        }
    EXPECT_GE(progressions, strict ? 250 : 1000);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportedWork,
                         testing::Values(CExportCase{"MusicXml", false}, CExportCase{"Midi", true},
                                         CExportCase{"StrictMusicXml", false, true},
                                         CExportCase{"StrictMidi", true, true}),
                         [](const auto& c) { return std::string(c.param.name); });

// A realisation of a given line, exported as MusicXML, says which voice was given, so that its
// check keeps that voice as the exercise's; a composed progression says nothing.
TEST(ExportedWork, SaysWhichVoiceWasGiven) {
    CHarmonyCore core;
    core.m_nLength = 6;
    Srand(7);
    core.ComposeProgression();
    for (const auto& [voice, given] : {std::pair{0, 0x01}, std::pair{3, 0x08}, std::pair{-1, -1}}) {
        SCOPED_TRACE(voice);
        CExportSettings settings;
        settings.givenVoice = voice;
        CReadWork work;
        std::string error;
        ASSERT_TRUE(ReadMusicXmlText(BuildMusicXml(core.m_progression, settings), work, error))
            << error;
        EXPECT_EQ(work.given ? int(*work.given) : -1, given);
    }
}

} // namespace
} // namespace varto
