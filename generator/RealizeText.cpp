/*
 * Turns a failed search into one English or Russian sentence for the user. GivenTexts first
 * reduces the request to one short token per position, and RealizeFailureText then combines those
 * tokens, the symbols of the chords tried and the failure's kind, rule and position. Its two list
 * arguments must run parallel to the request's positions, because tokens come from one and raw
 * notes from the other. The helpers hold word tables indexed by voice, pitch class or semitones
 * and keep no state between calls.
 */
#include "generator/RealizeText.h"

#include "generator/StrictRules.h"
#include "generator/VoiceLeading.h"
#include "model/Degrees.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace varto {

namespace {

// The sign of `semitones` gives the direction and its size the name: 6 reads "a tritone up", -7 "a
// fifth down". A unison has no direction.
std::string IntervalName(int semitones, bool ru) {
    static constexpr std::array<const char*, 13> kNames = {
        "a unison",        "a minor second",  "a major second", "a minor third", "a major third",
        "a fourth",        "a tritone",       "a fifth",        "a minor sixth", "a major sixth",
        "a minor seventh", "a major seventh", "an octave"};
    static constexpr std::array<const char*, 13> kNamesRu = {
        "прима",         "малая секунда",   "большая секунда", "малая терция", "большая терция",
        "кварта",        "тритон",          "квинта",          "малая секста", "большая секста",
        "малая септима", "большая септима", "октава"};
    const int d = std::abs(semitones);
    // The tables end at 12, so this test also keeps the index below within them. The direction is
    // dropped here: both 14 and -14 read "more than an octave".
    if (d > 12)
        return ru ? "больше октавы" : "more than an octave";
    const std::string name = (ru ? kNamesRu : kNames)[static_cast<std::size_t>(d)];
    if (semitones == 0)
        return name;
    return name + (semitones > 0 ? (ru ? " вверх" : " up") : (ru ? " вниз" : " down"));
}

// `v` indexes the table unchecked and must be 0 to 3, so callers test for the -1 of a symbol
// first.
const char* VoiceWord(int v, bool ru) {
    static constexpr std::array<const char*, 4> kWords = {"bass", "tenor", "alto", "soprano"};
    static constexpr std::array<const char*, 4> kWordsRu = {"бас", "тенор", "альт", "сопрано"};
    return (ru ? kWordsRu : kWords)[static_cast<std::size_t>(v)];
}

// "the bass's range", "диапазона баса".
std::string RangeOf(int v, bool ru) {
    // Russian needs the genitive here ("вне диапазона баса"), which VoiceWord's nominative cannot
    // supply.
    static constexpr std::array<const char*, 4> kOfRu = {"баса", "тенора", "альта", "сопрано"};
    return ru ? std::string("диапазона ") + kOfRu[static_cast<std::size_t>(v)]
              : std::string("the ") + VoiceWord(v, false) + "'s range";
}

// Joins the symbols in order of first appearance, each once: V7, VI, V7 gives "V7, VI". The search
// records a chord for each harmony that fits, and several may be written alike.
std::string Symbols(const std::vector<std::string>& symbols) {
    std::vector<std::string> seen;
    for (const std::string& text : symbols) {
        if (std::find(seen.begin(), seen.end(), text) == seen.end())
            seen.push_back(text);
    }
    std::string s;
    // Eight symbols at most keep the message to a readable line; a ninth distinct one shows only
    // as ", ...".
    for (std::size_t i = 0; i < seen.size() && i < 8; ++i)
        s += (i ? ", " : "") + seen[i];
    if (seen.size() > 8)
        s += ", ...";
    return s;
}

// A rule's name in quotes: "…" in English, «…» in Russian.
std::string Quoted(const std::string& name, bool ru) {
    return ru ? "«" + name + "»" : "\"" + name + "\"";
}

} // namespace

// 60 gives "C4" and 54 gives "F#3" (54 / 12 - 1 = 3). The division truncates toward zero, so
// `midi` must not be negative.
std::string MidiNoteName(int midi) {
    static constexpr std::array<const char*, 12> kNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                           "F#", "G",  "Ab", "A",  "Bb", "B"};
    return std::string(kNames[static_cast<std::size_t>(Mod12(midi))]) +
           std::to_string(midi / 12 - 1);
}

std::vector<CGivenText> GivenTexts(const CRealizeRequest& request) {
    std::vector<CGivenText> out;
    for (const CGivenChord& g : request.given) {
        CGivenText t;
        // The bass is looked at first and wins where both outer notes are given. Notes given only
        // for the tenor or alto leave the position as "?".
        for (const int v : {0, 3})
            if (t.voice < 0 && g.note[static_cast<std::size_t>(v)] >= 0) {
                t.voice = v;
                t.token = MidiNoteName(g.note[static_cast<std::size_t>(v)]);
            }
        if (t.voice < 0)
            t.token.push_back('?'); // a symbol: no note to name
        out.push_back(t);
    }
    return out;
}

std::string RealizeFailureText(const CRealizeFailure& f, const std::vector<std::string>& tried,
                               const std::vector<CGivenText>& given, const CRealizeRequest& request,
                               const std::string& keyName, ELanguage language) {
    const bool ru = language == ELanguage::Russian;
    const int i = f.position;
    // A position outside `given` reads "?" rather than indexing past its end.
    const auto at = [&](int p) {
        if (p < 0 || p >= static_cast<int>(given.size()))
            return std::string("?");
        const CGivenText& g = given[static_cast<std::size_t>(p)];
        return g.voice < 0 ? g.token : std::string(VoiceWord(g.voice, ru)) + " " + g.token;
    };
    const std::string s = ru ? "решения нет: " : "no realisation: ";
    // Positions count from 0 in the code and from 1 in the message.
    const auto chordAt = [&](int p) {
        return (ru ? "аккорд " : "chord ") + std::to_string(p + 1) + " (" + at(p) + ")";
    };
    const std::string mode = request.mode ? " moll" : " dur";
    switch (f.kind) {
    case ERealizeFailure::kEmptyLine:
        return s + (ru ? "строка пуста" : "the line is empty");
    case ERealizeFailure::kNoChord:
        return s + chordAt(i) +
               (ru ? ": ему не подходит ни один аккорд темы " + std::to_string(request.topic + 1) +
                         " в " + keyName + mode
                   : ": no chord of topic " + std::to_string(request.topic + 1) + " in " + keyName +
                         mode + " fits it");
    case ERealizeFailure::kNoVoicing:
        // HarmonyFits compares pitch classes only, so a given note in the wrong octave passes it
        // and then finds no voicing. Naming the first such note, from the bass up, tells the user
        // more than the general message below.
        if (i >= 0 && i < static_cast<int>(request.given.size()))
            for (int v = 0; v < 4; ++v) {
                const int note =
                    request.given[static_cast<std::size_t>(i)].note[static_cast<std::size_t>(v)];
                if (note >= 0 && (note < kStrictLowest[v] || note > kStrictHighest[v]))
                    return s + chordAt(i) + ": " + MidiNoteName(note) +
                           (ru ? " вне " : " lies outside ") + RangeOf(v, ru) + ", " +
                           MidiNoteName(kStrictLowest[v]) + "-" + MidiNoteName(kStrictHighest[v]);
            }
        return s + chordAt(i) +
               (ru ? ": ни одно расположение " + Symbols(tried) +
                         " в диапазонах хора не соблюдает правил аккорда (диапазоны, расстояния "
                         "между голосами, полнота аккорда, удвоение)"
                   : ": no voicing of " + Symbols(tried) +
                         " within the choir's ranges keeps the chord rules (ranges, spacing, "
                         "complete chord, doubling)");
    // The remaining kinds, no opening and no way on, share the naming of the refusing rule below.
    default:
        break;
    }
    std::string why;
    // The search's tally leaves at most one of the two rules set. With neither, `why` stays empty
    // and the clause naming a rule is left out.
    if (f.rule != EVoiceRule::kNone)
        why = ru ? RuleNameRu(f.rule) : RuleName(f.rule);
    else if (f.strict != EStrictRule::kNone)
        why = ru ? StrictRuleNameRu(f.strict) : StrictRuleName(f.strict);
    // Testing `i <= 0` as well keeps every later use of `i - 1` within the line.
    if (f.kind == ERealizeFailure::kNotOpening || i <= 0)
        return s + chordAt(i) +
               (ru ? ": ни один аккорд здесь не может начать последовательность (испробованы " +
                         Symbols(tried) + ")" +
                         (why.empty() ? "" : ", запрещает правило " + Quoted(why, ru))
                   : ": no chord here can open the progression (tried " + Symbols(tried) + ")" +
                         (why.empty() ? "" : ", refused by " + Quoted(why, ru)));
    std::string motion;
    if (i < static_cast<int>(given.size()) && i < static_cast<int>(request.given.size())) {
        const CGivenText& g = given[static_cast<std::size_t>(i)];
        const CGivenText& p = given[static_cast<std::size_t>(i - 1)];
        // A motion is named only where both positions give the same voice; a bass note followed by
        // a soprano note has no interval to report. From C3 (48) to F#3 (54) the difference is 6,
        // "a tritone up".
        if (g.voice >= 0 && p.voice == g.voice) {
            const std::size_t v = static_cast<std::size_t>(g.voice);
            const int from = request.given[static_cast<std::size_t>(i - 1)].note[v];
            const int to = request.given[static_cast<std::size_t>(i)].note[v];
            motion = (ru ? ", " : ", the ") + std::string(VoiceWord(g.voice, ru)) + " " +
                     MidiNoteName(from) + " -> " + MidiNoteName(to) + " (" +
                     IntervalName(to - from, ru) + ")";
        }
    }
    // The chord before is at position `i - 1`, so its number for the user is `i` itself. It is
    // written out here because Russian wants "за аккордом", a case that chordAt does not produce.
    if (ru)
        return s + chordAt(i) + " не может следовать за аккордом " + std::to_string(i) + " (" +
               at(i - 1) + ")" + motion + ": все варианты " + Symbols(tried) + " запрещены" +
               (why.empty() ? "" : ", чаще всего правилом " + Quoted(why, ru));
    return s + chordAt(i) + " cannot follow chord " + std::to_string(i) + " (" + at(i - 1) + ")" +
           motion + ": every choice of " + Symbols(tried) + " is refused" +
           (why.empty() ? "" : ", most often by " + Quoted(why, ru));
}

} // namespace varto
