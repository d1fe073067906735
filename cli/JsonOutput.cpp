/*
 * Turns one composed exercise into a JSON object by streaming members through CJsonWriter into the
 * caller's string. AppendCompositionJson opens the outer object and calls WriteSettingsJson
 * between its own braces, then WriteChordJson for each chord, so members appear in the order of
 * the calls.
 */
#include "JsonOutput.h"
#include "model/Settings.h"

#include "output/Notation.h"

namespace varto::cli {

namespace {

void WriteChordJson(CJsonWriter& w, const CChord& c) {
    w.BeginObject();
    w.Member("symbol", BuildSequenceText(&c, 1).text);
    w.Member("root", c.m_root);
    w.Member("size", c.m_size);
    w.Member("inversion", c.m_inversion);
    w.Member("extra", c.m_extra);
    w.Member("melody", c.m_melody);
    w.Member("spacing", c.m_spacing);
    w.Member("omit", c.m_omit);
    w.Member("doubled", c.m_doubled);
    w.Member("tones", c.m_tones);
    w.Member("voiceDegree", c.m_voiceDegree);
    w.Member("scale", c.m_scale);
    w.Member("tonic", c.m_tonic);
    w.Member("minor", c.m_minor);
    w.Key("notes");
    w.BeginArray();
    // The four voices are asked for one by one, so "notes" always has four numbers, in GetNote's
    // voice order.
    for (short v = 0; v < 4; ++v)
        w.Value(c.GetNote(v));
    w.EndArray();
    w.EndObject();
}

} // namespace

void WriteSettingsJson(CJsonWriter& w, const CComposition& c) {
    // The members are named as the settings' fields are (kExerciseFields), each written as the
    // command line's options take it.
    const CExerciseSettings& e = c.exercise;
    const auto name = [](EExerciseField field) { return ExerciseField(field).name; };
    // The exercise counts topics from 0 and --topic from 1, so topic 0 is written as 1.
    w.Member(name(EExerciseField::Topic), e.topic + 1);
    // The name is kept because a pitch class loses the spelling: Fis and Ges are both 6.
    w.Member(name(EExerciseField::Key), c.keyName);
    w.Member(name(EExerciseField::Mode), e.mode ? "moll" : "dur");
    w.Member(name(EExerciseField::Meter), MeterName(e.meter));
    w.Member(name(EExerciseField::Length), e.length);
    w.Member(name(EExerciseField::Style), StyleName(e.style));
    w.Member("seed", c.seed);
}

void AppendCompositionJson(std::string& out, const CComposition& c, const std::string& text) {
    CJsonWriter w(out);
    w.BeginObject();
    w.Key("settings");
    w.BeginObject();
    WriteSettingsJson(w, c);
    w.EndObject();
    w.Member("text", text);
    w.Member("attempts", c.result.attempts);
    w.Key("chords");
    w.BeginArray();
    for (const CChord& chord : c.core.m_progression)
        WriteChordJson(w, chord);
    w.EndArray();
    w.EndObject();
}

} // namespace varto::cli
