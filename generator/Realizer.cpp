#include "Realizer.h"

#include "TopicRules.h"
#include "generator/Motion.h"
#include "model/Degrees.h"
#include "model/Vocabulary.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace varto {

namespace {

using i16 = std::int16_t;

constexpr int kInfinite = std::numeric_limits<int>::max() / 4;

// One harmony of the vocabulary: its description and scale, and the offsets it names.
struct CHarmony {
    CChord proto;
    std::vector<int> named;    // offsets above the root the symbol names
    unsigned required = 0;     // bits of the offsets that must sound
    int bassOffset = 0;        // the offset its inversion puts in the bass
    unsigned pitchClasses = 0; // bit pc: a tone of the harmony
};

std::vector<int> NamedOffsets(int size, int extra) {
    switch (size) {
    case 3:
        return {0, 2, 4};
    case 4:
        if (extra == 3)
            return {0, 3, 4, 6};
        if (extra == 5)
            return {0, 2, 5, 6};
        return {0, 2, 4, 6};
    default:
        if (extra == 3)
            return {0, 3, 6, 1};
        if (extra == 5)
            return {0, 5, 6, 1};
        return {0, 2, 6, 1};
    }
}

// The harmonies of the course's chords in the key that the topic admits: every root, kind,
// inversion and added tone, with the alterations a sounding sixth or seventh degree may take.
std::vector<CHarmony> Vocabulary(int topic, int key, bool minor) {
    std::vector<CHarmony> out;
    for (int root = 0; root < 7; ++root) {
        std::vector<int> sizes = {3, 4};
        if (root == 4 || (root == 1 && !minor))
            sizes.push_back(5);
        for (int size : sizes) {
            const int inversions = size == 5 ? 1 : size;
            for (int inversion = 0; inversion < inversions; ++inversion) {
                const bool addedTones = (root == 4 || root == 6) && size >= 4;
                for (int extra : {-1, 3, 5}) {
                    if (extra != -1 && (!addedTones || (inversion == 1 && extra == 3) ||
                                        (inversion == 2 && extra == 5)))
                        continue;
                    const std::vector<int> named = NamedOffsets(size, extra);
                    const int bassOffset = Mod7(2 * inversion);
                    if (std::find(named.begin(), named.end(), bassOffset) == named.end())
                        continue;
                    bool sixth = false, seventh = false;
                    for (int o : named) {
                        sixth = sixth || Mod7(root + o) == 5;
                        seventh = seventh || Mod7(root + o) == 6;
                    }
                    // The alterations, where a tone shows them: in major the lowered sixth
                    // (always with an added tone), in minor the raised sixth and seventh (the
                    // seventh always in a ninth chord).
                    std::vector<std::pair<bool, bool>> variants; // (sixth altered, seventh raised)
                    for (int s6 = 0; s6 <= 1; ++s6)
                        for (int s7 = 0; s7 <= 1; ++s7) {
                            if (s6 && !sixth)
                                continue;
                            if (!minor && s7)
                                continue;
                            if (minor && s7 && !seventh && size != 5)
                                continue;
                            if (!minor && extra != -1 && sixth && !s6)
                                continue;
                            if (minor && size == 5 && !s7)
                                continue;
                            variants.emplace_back(s6 != 0, s7 != 0);
                        }
                    for (const auto& [alterSixth, raiseSeventh] : variants) {
                        CChord c;
                        c.m_tonic = static_cast<i16>(key);
                        c.m_minor = minor ? 1 : 0;
                        c.m_root = static_cast<i16>(root);
                        c.m_size = static_cast<i16>(size);
                        c.m_inversion = static_cast<i16>(inversion);
                        c.m_extra = static_cast<i16>(extra);
                        c.FillScale();
                        if (minor) {
                            if (raiseSeventh)
                                c.m_scale[6] = static_cast<i16>((c.m_scale[6] + 1) % 12);
                            if (alterSixth)
                                c.m_scale[5] = static_cast<i16>((c.m_scale[5] + 1) % 12);
                        } else if (alterSixth) {
                            c.m_scale[5] = static_cast<i16>((c.m_scale[5] + 11) % 12);
                        }
                        const int fifth = FifthSemitones(c);
                        if (fifth == 8)
                            continue; // no augmented triad
                        if (size == 3 && inversion == 0 && fifth == 6)
                            continue; // a diminished triad stands as a sixth chord
                        for (int k = 0; k < 4; ++k)
                            c.m_tones[k] = static_cast<i16>(
                                Mod7(root + named[static_cast<std::size_t>(k) % named.size()]));
                        if (!IsAllowedInTopic(c, static_cast<i16>(topic)))
                            continue;
                        CHarmony h;
                        h.proto = c;
                        h.named = named;
                        h.bassOffset = bassOffset;
                        for (int o : named) {
                            const bool optional =
                                o == 4 && (size == 3 || (size == 4 && root == 4 && inversion == 0 &&
                                                         extra == -1));
                            if (!optional)
                                h.required |= 1u << o;
                            h.pitchClasses |= 1u << c.m_scale[Mod7(root + o)];
                        }
                        out.push_back(std::move(h));
                    }
                }
            }
        }
    }
    return out;
}

// Fills a voicing's description from the offsets its voices sing: its tones (doubled ones
// repeated), doublings, omissions and the soprano's tone.
void Describe(CChord& c, const int (&offsets)[4]) {
    int sorted[4] = {offsets[0], offsets[1], offsets[2], offsets[3]};
    std::sort(std::begin(sorted), std::end(sorted),
              [](int a, int b) { return ToneOrder(a) < ToneOrder(b); });
    for (int k = 0; k < 4; ++k)
        c.m_tones[k] = static_cast<i16>(Mod7(c.m_root + sorted[k]));
    c.m_doubled[0] = c.m_doubled[1] = -1;
    int d = 0;
    for (int k = 1; k < 4 && d < 2; ++k)
        if (sorted[k] == sorted[k - 1] && (d == 0 || c.m_doubled[0] != sorted[k]))
            c.m_doubled[d++] = static_cast<i16>(sorted[k]);
    bool third = false, fifth = false;
    for (int o : offsets) {
        third = third || o == 2;
        fifth = fifth || o == 4;
    }
    c.m_omit[0] = c.m_omit[1] = -1;
    if (!third && c.m_extra != 3)
        c.m_omit[0] = 2;
    if (!fifth && (c.m_size == 3 || (c.m_size == 4 && c.m_extra != 5) || c.m_size == 5))
        c.m_omit[1] = 4;
    c.m_melody = static_cast<i16>(offsets[kSoprano] == 1 ? 8 : offsets[kSoprano]);
    c.m_spacing = 0;
}

// ---- Costs -----------------------------------------------------------------------------------

void ChordCost(const CChord& c, std::array<int, kCostCount>& parts) {
    const auto add = [&](ECost k, int n) { parts[static_cast<std::size_t>(k)] += n; };
    if (c.m_size == 3) {
        int thirds = 0;
        for (int v = 0; v < 4; ++v)
            thirds += VoiceOffset(c, v) == 2;
        if (thirds > 1)
            add(ECost::kDoubledThird, 2);
    }
    for (int v = 1; v < 3; ++v)
        if (c.GetNote(static_cast<i16>(v)) == c.GetNote(static_cast<i16>(v + 1)))
            add(ECost::kUnison, 2);
    for (int v = 0; v < 4; ++v) {
        const int middle = (kStrictLowest[v] + kStrictHighest[v]) / 2;
        const int off = std::abs(c.GetNote(static_cast<i16>(v)) - middle);
        if (off > 4)
            add(ECost::kRange, off - 4);
    }
    // Given the choice, the plainer chord: the principal ones and their neighbours first.
    if (ChordMarks(c) != 0)
        add(ECost::kColour, 2);
    if (c.m_size == 5 || c.m_extra != -1)
        add(ECost::kColour, 2);
    else if (c.m_size == 4 && c.m_root != 4)
        add(ECost::kColour, 1);
    if (c.m_root == 2)
        add(ECost::kColour, 1);
}

void ConnectionCost(const CChord& p, const CChord& c, std::array<int, kCostCount>& parts) {
    const auto add = [&](ECost k, int n) { parts[static_cast<std::size_t>(k)] += n; };
    int notesP[4], notesC[4];
    for (int v = 0; v < 4; ++v) {
        notesP[v] = p.GetNote(static_cast<i16>(v));
        notesC[v] = c.GetNote(static_cast<i16>(v));
    }
    for (int v = 1; v < 4; ++v) {
        const int m = std::abs(notesC[v] - notesP[v]);
        add(ECost::kMotion, m);
        if (m > 4)
            add(ECost::kLeaps, 3 * (m - 4));
    }
    const int bass = std::abs(notesC[0] - notesP[0]);
    if (bass > 7)
        add(ECost::kBassLeap, bass - 7);
    // Common tones: a pitch class that both chords sound should stay in a voice.
    unsigned both = 0, held = 0;
    unsigned inP = 0, inC = 0;
    for (int v = 0; v < 4; ++v) {
        inP |= 1u << Mod12(notesP[v]);
        inC |= 1u << Mod12(notesC[v]);
        if (notesP[v] == notesC[v])
            held |= 1u << Mod12(notesC[v]);
    }
    both = inP & inC;
    for (int pc = 0; pc < 12; ++pc)
        if ((both >> pc & 1u) && !(held >> pc & 1u))
            add(ECost::kCommonTones, 3);
    if (p.m_root == c.m_root && p.m_size == c.m_size && p.m_inversion == c.m_inversion &&
        p.m_extra == c.m_extra)
        add(ECost::kRepeat, 4);
}

int Sum(const std::array<int, kCostCount>& parts) {
    int t = 0;
    for (int x : parts)
        t += x;
    return t;
}

int ChordCostTotal(const CChord& c) {
    std::array<int, kCostCount> parts{};
    ChordCost(c, parts);
    return Sum(parts);
}

// ---- The voicings ----------------------------------------------------------------------------

// The chord rules of the style: the strict chord rules (ranges, spacing, complete chord,
// doubling) serve both styles, as the plain rules of voicing a chord in four parts.
struct CVoicings {
    std::vector<CChord> middle; // voicings that may stand anywhere
    std::vector<CChord> last;   // voicings that may end a progression
};

bool SecondInSeventhChord(const int (&notes)[4]) {
    for (int v = 1; v < 4; ++v)
        for (int w = 0; w < v; ++w)
            if (Mod12(notes[v] - notes[w]) == 1)
                return true;
    return false;
}

// Every voicing of h with the given bass and soprano notes (or any, at -1), the voices in order
// (the upper ones may meet in a unison), within the choir's ranges and spacing.
CVoicings Voice(const CHarmony& h, int givenBass, int givenSoprano) {
    CVoicings out;
    const CChord& proto = h.proto;
    const auto pcOf = [&](int o) {
        return static_cast<int>(proto.m_scale[Mod7(proto.m_root + o)]);
    };
    const auto first = [](int pc, int low) { return low + Mod12(pc - low); };
    const int bassPc = pcOf(h.bassOffset);
    CChord pair[2];
    const CLeadingContext middle{pair, 2, proto.m_minor, 0};
    const CLeadingContext last{pair, 1, proto.m_minor, 0};
    for (int b = first(bassPc, kStrictLowest[0]); b <= kStrictHighest[0]; b += 12) {
        if (givenBass >= 0 && b != givenBass)
            continue;
        for (int o1 : h.named)
            for (int o2 : h.named)
                for (int o3 : h.named) {
                    const int offsets[4] = {h.bassOffset, o1, o2, o3};
                    unsigned sung = 0;
                    for (int o : offsets)
                        sung |= 1u << o;
                    if ((h.required & ~sung) != 0)
                        continue;
                    const int pc1 = pcOf(o1), pc2 = pcOf(o2), pc3 = pcOf(o3);
                    for (int t = first(pc1, std::max(kStrictLowest[1], b + 1));
                         t <= std::min(kStrictHighest[1], b + 19); t += 12)
                        for (int a = first(pc2, std::max(kStrictLowest[2], t));
                             a <= std::min(kStrictHighest[2], t + 12); a += 12)
                            for (int s = first(pc3, std::max(kStrictLowest[3], a));
                                 s <= std::min(kStrictHighest[3], a + 12); s += 12) {
                                if (givenSoprano >= 0 && s != givenSoprano)
                                    continue;
                                const int notes[4] = {b, t, a, s};
                                bool refused = proto.m_size == 4 && SecondInSeventhChord(notes);
                                // a ninth sounds a ninth above the bass, not a second
                                for (int v = 1; v < 4 && !refused; ++v)
                                    if (proto.m_size == 5 && offsets[v] == 1 && notes[v] - b < 13)
                                        refused = true;
                                if (refused)
                                    continue;
                                CChord c = proto;
                                for (int v = 0; v < 4; ++v) {
                                    c.m_voiceDegree[v] =
                                        static_cast<i16>(Mod7(proto.m_root + offsets[v]));
                                    c.m_voices[v].m_pitch = static_cast<i16>(Mod12(notes[v]));
                                    c.m_voices[v].m_octave = static_cast<i16>((notes[v] - 36) / 12);
                                }
                                Describe(c, offsets);
                                pair[0] = pair[1] = c;
                                if (FindStrictChordFaults(middle, 0) == 0)
                                    out.middle.push_back(c);
                                if (FindStrictChordFaults(last, 0) == 0)
                                    out.last.push_back(c);
                            }
                }
    }
    return out;
}

bool SameSymbol(const CChord& a, const CChord& b) {
    return a.m_root == b.m_root && a.m_size == b.m_size && a.m_inversion == b.m_inversion &&
           a.m_extra == b.m_extra;
}

// Does the harmony fit what is given, as far as its description tells?
bool HarmonyFits(const CHarmony& h, const CGivenChord& g) {
    const CChord& c = h.proto;
    if (g.root >= 0 && c.m_root != g.root)
        return false;
    if (g.size >= 0 && c.m_size != (g.size == 2 ? 3 : g.size))
        return false;
    if (g.inversion >= 0 && c.m_inversion != g.inversion)
        return false;
    if (g.extra != -2 && c.m_extra != g.extra)
        return false;
    const int bassDegree = Mod7(c.m_root + h.bassOffset);
    if (g.note[kBass] >= 0 && c.m_scale[bassDegree] != Mod12(g.note[kBass]))
        return false;
    for (int v = 1; v < 4; ++v)
        if (g.note[static_cast<std::size_t>(v)] >= 0 &&
            !(h.pitchClasses >> Mod12(g.note[static_cast<std::size_t>(v)]) & 1u))
            return false;
    for (int steps = 0; steps < 7; ++steps) {
        const int pc = g.pitchAbove[static_cast<std::size_t>(steps)];
        if (pc < 0)
            continue;
        const int degree = Mod7(bassDegree + steps);
        if (c.m_scale[degree] != pc)
            return false;
        // The figure names a tone of the chord.
        bool named = false;
        for (int o : h.named)
            named = named || Mod7(c.m_root + o) == degree;
        if (!named)
            return false;
    }
    return true;
}

bool VoicingFits(const CChord& c, const CGivenChord& g) {
    for (int v = 0; v < 4; ++v)
        if (g.note[static_cast<std::size_t>(v)] >= 0 &&
            c.GetNote(static_cast<i16>(v)) != g.note[static_cast<std::size_t>(v)])
            return false;
    return g.marks < 0 || ChordMarks(c) == g.marks;
}

// The vocabulary of one request with the voicings worked out as they are first wanted.
class CVoicingCache {
public:
    CVoicingCache(int topic, int key, bool minor) : m_harmonies(Vocabulary(topic, key, minor)) {}

    const std::vector<CHarmony>& Harmonies() const { return m_harmonies; }

    const CVoicings& Get(int harmony, int bass, int soprano) {
        const std::uint64_t k = static_cast<std::uint64_t>(harmony) << 16 |
                                static_cast<std::uint64_t>(bass + 1) << 8 |
                                static_cast<std::uint64_t>(soprano + 1);
        auto it = m_cache.find(k);
        if (it == m_cache.end())
            it = m_cache
                     .emplace(k,
                              Voice(m_harmonies[static_cast<std::size_t>(harmony)], bass, soprano))
                     .first;
        return it->second;
    }

private:
    std::vector<CHarmony> m_harmonies;
    std::unordered_map<std::uint64_t, CVoicings> m_cache;
};

// The vocabulary and voicings of one topic and key, kept for the corrections of one thread: a
// check with --fix mends finding after finding in the same key.
CVoicingCache& SharedCache(int topic, int key, bool minor) {
    thread_local std::map<int, std::unique_ptr<CVoicingCache>> caches;
    std::unique_ptr<CVoicingCache>& c = caches[(topic * 12 + key) * 2 + (minor ? 1 : 0)];
    if (!c)
        c = std::make_unique<CVoicingCache>(topic, key, minor);
    return *c;
}

// ---- The search ------------------------------------------------------------------------------

// One way of reaching a voicing: its cost so far and the way into the voicing before it.
struct CPath {
    int cost = kInfinite;
    int previous = -1;    // state at the position before
    int previousWay = -1; // which of that state's ways
    // What the rules that look two chords back read of the chord before: its soprano and bass
    // notes and its root. The ways kept into a voicing differ in it, so that a rule refusing the
    // cheapest way on leaves another.
    int before = -1;
};

int BeforeKey(const CChord& c) {
    return c.GetNote(kSoprano) | c.GetNote(kBass) << 7 | c.m_root << 14;
}

struct CState {
    const CChord* chord;
    int alone;               // the chord's own cost
    std::vector<CPath> ways; // the cheapest first, at most K
    // What the connection cost reads, worked out once: the notes, the pitch classes sounding,
    // and the symbol.
    int notes[4];
    unsigned pitchClasses;
    int symbol;

    CState(const CChord* c, int cost) : chord(c), alone(cost), pitchClasses(0) {
        for (int v = 0; v < 4; ++v) {
            notes[v] = c->GetNote(static_cast<i16>(v));
            pitchClasses |= 1u << Mod12(notes[v]);
        }
        symbol = c->m_root | c->m_size << 4 | c->m_inversion << 8 | (c->m_extra + 1) << 12;
    }
};

// ConnectionCost's total, from what the states hold (the search asks it millions of times).
template <typename P, typename C> int ConnectionTotal(const P& p, const C& c) {
    int cost = 0;
    unsigned held = 0;
    for (int v = 0; v < 4; ++v)
        if (p.notes[v] == c.notes[v])
            held |= 1u << Mod12(c.notes[v]);
    for (int v = 1; v < 4; ++v) {
        const int m = std::abs(c.notes[v] - p.notes[v]);
        cost += m + (m > 4 ? 3 * (m - 4) : 0);
    }
    const int bass = std::abs(c.notes[0] - p.notes[0]);
    cost += bass > 7 ? bass - 7 : 0;
    unsigned lost = p.pitchClasses & c.pitchClasses & ~held;
    for (; lost; lost &= lost - 1)
        cost += 3;
    cost += p.symbol == c.symbol ? 4 : 0;
    return cost;
}

// The rulebook as the chosen style reads it: the strict style writes the cadential six-four on
// the strong beat, where the rulebook keeps no six-four chord (the strict rules say how).
bool RulebookAccepts(const CLeadingContext& leading, int index, bool strict) {
    return strict ? RulebookAcceptsInStrictStyle(leading, index)
                  : CheckVoiceLeading(leading, index);
}
CRuleMask RulebookFaults(const CLeadingContext& leading, int index, bool strict) {
    return strict ? FindRulebookFaultsInStrictStyle(leading, index)
                  : FindAllVoiceLeadingFaults(leading, index);
}

// The judge of one succession, with the chords written into a progression of the real length
// (the rules read the positions around the one judged).
class CJudge {
public:
    CJudge(int count, int mode, int meter, bool strict)
        : m_chords(static_cast<std::size_t>(count)), m_count(count), m_mode(mode), m_meter(meter),
          m_strict(strict) {}

    void Place(int index, const CChord& c) { m_chords[static_cast<std::size_t>(index)] = c; }

    bool AcceptsRulebook(int index) const {
        const CLeadingContext leading{m_chords.data(), m_count, m_mode, m_meter};
        return RulebookAccepts(leading, index, m_strict);
    }
    bool AcceptsStrict(int index) const {
        if (!m_strict)
            return true;
        const CLeadingContext strict{m_chords.data(), m_count, m_mode, m_meter};
        return FindStrictSuccessionFaults(strict, index) == 0;
    }

    bool Accepts(int index) const {
        const CLeadingContext leading{m_chords.data(), m_count, m_mode, m_meter};
        if (!RulebookAccepts(leading, index, m_strict))
            return false;
        if (!m_strict)
            return true;
        const CLeadingContext strict{m_chords.data(), m_count, m_mode, m_meter};
        return FindStrictSuccessionFaults(strict, index) == 0;
    }

    // Every rule that refuses (for the reason given when nothing fits).
    void Refusals(int index, CRuleMask& rules, CStrictMask& strictRules) const {
        const CLeadingContext leading{m_chords.data(), m_count, m_mode, m_meter};
        rules = RulebookFaults(leading, index, m_strict);
        const CLeadingContext strict{m_chords.data(), m_count, m_mode, m_meter};
        strictRules = m_strict ? FindStrictSuccessionFaults(strict, index) : 0;
    }

private:
    std::vector<CChord> m_chords;
    int m_count, m_mode, m_meter;
    bool m_strict;
};

// Keeps the K cheapest ways, the cheapest first, and of those from chords that the rules read
// alike (CPath::before) at most `alike`.
void Offer(std::vector<CPath>& ways, std::size_t k, std::size_t alike, const CPath& path) {
    if (ways.size() == k && path.cost >= ways.back().cost)
        return;
    std::size_t same = 0;
    for (auto it = ways.begin(); it != ways.end(); ++it)
        if (it->before == path.before && ++same == alike) {
            if (it->cost <= path.cost)
                return; // as many ways as cheap from chords the rules read alike
            ways.erase(it);
            break;
        }
    auto at = std::upper_bound(ways.begin(), ways.end(), path,
                               [](const CPath& a, const CPath& b) { return a.cost < b.cost; });
    ways.insert(at, path);
    if (ways.size() > k)
        ways.pop_back();
}

// Counts the rules that refuse a sample of the successions tried where nothing fits, to name
// the one that stands in the way: the rule that refuses the most of them.
struct CRefusalTally {
    std::array<int, 32> rulebook{}, strict{};
    void Add(CRuleMask rules, CStrictMask strictRules) {
        for (int r = 1; r < 32; ++r) {
            rulebook[static_cast<std::size_t>(r)] += (rules >> r) & 1u;
            strict[static_cast<std::size_t>(r)] += (strictRules >> r) & 1u;
        }
    }
    void Name(CRealizeFailure& f) const {
        int best = 0;
        // The rulebook's rule where a strict one refuses no more: it is the more basic.
        for (int r = 1; r < 32; ++r)
            if (rulebook[static_cast<std::size_t>(r)] > best) {
                best = rulebook[static_cast<std::size_t>(r)];
                f.rule = static_cast<EVoiceRule>(r);
            }
        for (int r = 1; r <= kStrictRuleCount; ++r)
            if (strict[static_cast<std::size_t>(r)] > best) {
                best = strict[static_cast<std::size_t>(r)];
                f.strict = static_cast<EStrictRule>(r);
                f.rule = EVoiceRule::kNone;
            }
    }
};

} // namespace

std::uint8_t ChordMarks(const CChord& c) {
    std::uint8_t marks = 0;
    if (!c.m_minor) {
        if (c.m_scale[kDegreeVI] != (c.m_tonic + 9) % 12 && SomeVoiceSings(c, kDegreeVI))
            marks |= kRealizeLoweredSixth;
    } else {
        if (c.m_scale[kDegreeVI] != (c.m_tonic + 8) % 12 && SomeVoiceSings(c, kDegreeVI))
            marks |= kRealizeRaisedSixth;
        if (c.m_scale[kDegreeVII] == (c.m_tonic + 10) % 12 && SomeVoiceSings(c, kDegreeVII))
            marks |= kRealizeNaturalSeventh;
    }
    return marks;
}

const char* CostName(ECost cost) {
    switch (cost) {
    case ECost::kMotion:
        return "voice motion";
    case ECost::kLeaps:
        return "leaps";
    case ECost::kBassLeap:
        return "bass leap";
    case ECost::kCommonTones:
        return "common tones not held";
    case ECost::kDoubledThird:
        return "doubled third";
    case ECost::kUnison:
        return "unison";
    case ECost::kRange:
        return "far from the middle of the range";
    case ECost::kRepeat:
        return "the same chord again";
    case ECost::kColour:
        return "colour";
    case ECost::kCount:
        break;
    }
    return "?";
}

const char* CostId(ECost cost) {
    switch (cost) {
    case ECost::kMotion:
        return "motion";
    case ECost::kLeaps:
        return "leaps";
    case ECost::kBassLeap:
        return "bass-leap";
    case ECost::kCommonTones:
        return "common-tones";
    case ECost::kDoubledThird:
        return "doubled-third";
    case ECost::kUnison:
        return "unison";
    case ECost::kRange:
        return "range";
    case ECost::kRepeat:
        return "repeat";
    case ECost::kColour:
        return "colour";
    case ECost::kCount:
        break;
    }
    return "?";
}

CRealizeCost CostOf(const CChord* chords, int count) {
    CRealizeCost cost;
    for (int i = 0; i < count; ++i) {
        ChordCost(chords[i], cost.parts);
        if (i > 0)
            ConnectionCost(chords[i - 1], chords[i], cost.parts);
    }
    cost.total = Sum(cost.parts);
    return cost;
}

namespace {

// The search, keeping only the ways that cost at most `window` more than the cheapest way into
// their position (kInfinite: every way).
CRealizeResult RealizeWithin(const CRealizeRequest& request, int window, int beam) {
    CRealizeResult result;
    const int n = static_cast<int>(request.given.size());
    if (n == 0) {
        result.failure.kind = ERealizeFailure::kEmptyLine;
        result.failure.position = 0;
        return result;
    }
    const std::size_t k = static_cast<std::size_t>(std::max(3, request.solutions));
    const std::size_t alike = static_cast<std::size_t>(std::max(1, request.solutions));
    // The voicings of the key are worked out once per thread, for every line in that key.
    CVoicingCache& cache = SharedCache(request.topic, request.key, request.mode != 0);
    CJudge judge(n, request.mode, request.meter, request.strict);
    std::vector<std::vector<CState>> states(static_cast<std::size_t>(n));

    for (int i = 0; i < n; ++i) {
        const CGivenChord& g = request.given[static_cast<std::size_t>(i)];
        const bool lastPosition = i == n - 1;
        std::vector<CState>& here = states[static_cast<std::size_t>(i)];
        CRealizeFailure failure;
        failure.position = i;
        bool anyHarmony = false;
        const std::vector<CHarmony>& harmonies = cache.Harmonies();
        for (std::size_t h = 0; h < harmonies.size(); ++h) {
            if (!HarmonyFits(harmonies[h], g))
                continue;
            anyHarmony = true;
            const CVoicings& v = cache.Get(static_cast<int>(h), g.note[kBass], g.note[kSoprano]);
            const std::vector<CChord>& list = lastPosition ? v.last : v.middle;
            bool triedThis = false;
            for (const CChord& c : list) {
                if (!VoicingFits(c, g))
                    continue;
                if (!triedThis) {
                    failure.tried.push_back(c);
                    triedThis = true;
                }
                here.emplace_back(&c, ChordCostTotal(c));
            }
            if (!triedThis)
                failure.tried.push_back(list.empty() ? harmonies[h].proto : list.front());
        }
        if (here.empty()) {
            failure.kind = anyHarmony ? ERealizeFailure::kNoVoicing : ERealizeFailure::kNoChord;
            result.failure = std::move(failure);
            return result;
        }

        // The cheapest voicings first, so that the cheapest way here is found early and the
        // window cuts the search short for the rest.
        std::stable_sort(here.begin(), here.end(),
                         [](const CState& a, const CState& b) { return a.alone < b.alone; });
        CRefusalTally tally;
        struct CRefused {
            int target, state, way;
        };
        constexpr std::size_t kRefusalSample = 2048;
        std::vector<CRefused> refused;
        if (i == 0) {
            for (CState& s : here) {
                judge.Place(0, *s.chord);
                ++result.checks;
                if (judge.Accepts(0)) {
                    s.ways.push_back(CPath{s.alone, -1, -1});
                } else {
                    CRuleMask r;
                    CStrictMask sr;
                    judge.Refusals(0, r, sr);
                    tally.Add(r, sr);
                }
            }
        } else {
            // Every way into the position before, the cheapest first: for each voicing here the
            // ways are tried in that order, and the trying stops where even a connection that
            // costs nothing could not beat the K ways already found.
            const std::vector<CState>& before = states[static_cast<std::size_t>(i - 1)];
            // The voicings before, the cheapest first, with what the connection cost reads laid
            // out one after another.
            struct CBefore {
                int best;
                int notes[4];
                unsigned pitchClasses;
                int symbol;
                int index;
            };
            std::vector<CBefore> order(before.size());
            for (std::size_t x = 0; x < order.size(); ++x) {
                const CState& b = before[x];
                order[x] = CBefore{b.ways.front().cost,
                                   {b.notes[0], b.notes[1], b.notes[2], b.notes[3]},
                                   b.pitchClasses,
                                   b.symbol,
                                   static_cast<int>(x)};
            }
            std::sort(order.begin(), order.end(),
                      [](const CBefore& x, const CBefore& y) { return x.best < y.best; });
            const std::vector<CState>* beforeBefore =
                i >= 2 ? &states[static_cast<std::size_t>(i - 2)] : nullptr;
            struct CCandidate {
                int least; // the cheapest way through the voicing before into this one
                int step;  // this voicing's own cost and the connection's
                int index; // of the voicing before
            };
            std::vector<CCandidate> candidates;
            candidates.reserve(order.size());
            // The cheapest way found here so far (kInfinite + kInfinite does not overflow).
            int cheapest = kInfinite;
            for (CState& t : here) {
                judge.Place(i, *t.chord);
                int placedBeforeBefore = -1;
                int refusedHere = 0; // a few refusals of each voicing go into the sample
                const auto bound = [&] {
                    const int full = t.ways.size() == k ? t.ways.back().cost - 1 : kInfinite;
                    return std::min(full, cheapest + window);
                };
                int limit = bound();
                // The voicings before in the order of the cheapest way through them into this
                // one: the first ways the rules accept are the cheapest, the limit tightens at
                // once, and the trying stops at the first that could not beat it.
                candidates.clear();
                for (const CBefore& b : order) {
                    if (b.best + t.alone > limit)
                        break;
                    const int step = t.alone + ConnectionTotal(b, t);
                    if (b.best + step <= limit)
                        candidates.push_back(CCandidate{b.best + step, step, b.index});
                }
                std::sort(candidates.begin(), candidates.end(),
                          [](const CCandidate& x, const CCandidate& y) {
                              return x.least != y.least ? x.least < y.least : x.index < y.index;
                          });
                for (const CCandidate& b : candidates) {
                    if (b.least > limit)
                        break;
                    const int step = b.step;
                    const int si = b.index;
                    const CState& s = before[static_cast<std::size_t>(si)];
                    // The rulebook judges the two chords alone: one verdict for every way.
                    judge.Place(i - 1, *s.chord);
                    ++result.checks;
                    if (!judge.AcceptsRulebook(i)) {
                        if (refused.size() < kRefusalSample && ++refusedHere <= 4)
                            refused.push_back(CRefused{static_cast<int>(&t - here.data()), si, 0});
                        continue;
                    }
                    for (std::size_t w = 0; w < s.ways.size(); ++w) {
                        const CPath& way = s.ways[w];
                        const int total = way.cost + step;
                        if (total > limit)
                            break;
                        if (beforeBefore && placedBeforeBefore != way.previous) {
                            judge.Place(
                                i - 2,
                                *(*beforeBefore)[static_cast<std::size_t>(way.previous)].chord);
                            placedBeforeBefore = way.previous;
                        }
                        if (judge.AcceptsStrict(i)) {
                            Offer(t.ways, k, alike,
                                  CPath{total, si, static_cast<int>(w), BeforeKey(*s.chord)});
                            cheapest = std::min(cheapest, total);
                            limit = bound();
                        } else if (refused.size() < kRefusalSample && ++refusedHere <= 4) {
                            refused.push_back(CRefused{static_cast<int>(&t - here.data()), si,
                                                       static_cast<int>(w)});
                        }
                    }
                    placedBeforeBefore = -1;
                }
            }
        }
        if (i > 0 &&
            std::all_of(here.begin(), here.end(), [](const CState& s) { return s.ways.empty(); })) {
            // Nothing fits: the sample of refusals says why. (Before the voicings are dropped.)
            const std::vector<CState>& before = states[static_cast<std::size_t>(i - 1)];
            const std::vector<CState>* beforeBefore =
                i >= 2 ? &states[static_cast<std::size_t>(i - 2)] : nullptr;
            for (const CRefused& r : refused) {
                const CState& from = before[static_cast<std::size_t>(r.state)];
                judge.Place(i, *here[static_cast<std::size_t>(r.target)].chord);
                judge.Place(i - 1, *from.chord);
                if (beforeBefore)
                    judge.Place(
                        i - 2,
                        *(*beforeBefore)[static_cast<std::size_t>(
                                             from.ways[static_cast<std::size_t>(r.way)].previous)]
                             .chord);
                CRuleMask rules;
                CStrictMask strictRules;
                judge.Refusals(i, rules, strictRules);
                tally.Add(rules, strictRules);
            }
        }
        // Voicings that nothing reaches, or only dearly, take no further part.
        int lowest = kInfinite;
        for (const CState& s : here)
            if (!s.ways.empty())
                lowest = std::min(lowest, s.ways.front().cost);
        here.erase(std::remove_if(here.begin(), here.end(),
                                  [&](const CState& s) {
                                      return s.ways.empty() ||
                                             s.ways.front().cost - lowest > window;
                                  }),
                   here.end());
        // And of the rest only the `beam` cheapest.
        if (here.size() > static_cast<std::size_t>(beam)) {
            std::nth_element(here.begin(), here.begin() + beam, here.end(),
                             [](const CState& a, const CState& b) {
                                 return a.ways.front().cost < b.ways.front().cost;
                             });
            here.erase(here.begin() + beam, here.end());
        }
        if (here.empty()) {
            failure.kind = i == 0 ? ERealizeFailure::kNotOpening : ERealizeFailure::kNoWayOn;
            tally.Name(failure);
            result.failure = std::move(failure);
            return result;
        }
    }

    // The cheapest ways into the last position, each followed back to the first.
    struct CEnd {
        int cost, state, way;
    };
    std::vector<CEnd> ends;
    const std::vector<CState>& lastStates = states.back();
    for (std::size_t s = 0; s < lastStates.size(); ++s)
        for (std::size_t w = 0; w < lastStates[s].ways.size(); ++w)
            ends.push_back(
                CEnd{lastStates[s].ways[w].cost, static_cast<int>(s), static_cast<int>(w)});
    std::sort(ends.begin(), ends.end(), [](const CEnd& a, const CEnd& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.state < b.state;
    });
    const std::size_t wanted = static_cast<std::size_t>(std::max(1, request.solutions));
    for (std::size_t e = 0; e < ends.size() && result.solutions.size() < wanted; ++e) {
        CRealization r;
        r.chords.resize(static_cast<std::size_t>(n));
        int state = ends[e].state, way = ends[e].way;
        for (int i = n - 1; i >= 0; --i) {
            const CState& s = states[static_cast<std::size_t>(i)][static_cast<std::size_t>(state)];
            r.chords[static_cast<std::size_t>(i)] = *s.chord;
            const CPath& p = s.ways[static_cast<std::size_t>(way)];
            state = p.previous;
            way = p.previousWay;
        }
        // Solutions differ in their chords or their voicing: one that sounds and reads as one
        // given already (a chord of another scale whose altered degree no voice sings) is left
        // out.
        const auto sameAs = [&](const CRealization& other) {
            for (std::size_t i = 0; i < r.chords.size(); ++i) {
                const CChord& a = r.chords[i];
                const CChord& b = other.chords[i];
                for (int v = 0; v < 4; ++v)
                    if (a.GetNote(static_cast<i16>(v)) != b.GetNote(static_cast<i16>(v)))
                        return false;
                if (!SameSymbol(a, b) || ChordMarks(a) != ChordMarks(b))
                    return false;
            }
            return true;
        };
        if (std::any_of(result.solutions.begin(), result.solutions.end(), sameAs))
            continue;
        r.cost = CostOf(r.chords);
        result.solutions.push_back(std::move(r));
    }
    return result;
}

} // namespace

CRealizeResult Realize(const CRealizeRequest& request) {
    // Ways dearer by more than this than the cheapest into their position are not followed; a
    // line that then finds no realisation is searched again with every way, so that a failure is
    // always the search's own and its place exact.
    constexpr int kWindow = 28;
    constexpr int kBeam = 64;
    CRealizeResult result = RealizeWithin(request, kWindow, kBeam);
    if (result.solutions.empty() && (result.failure.kind == ERealizeFailure::kNoWayOn ||
                                     result.failure.kind == ERealizeFailure::kNotOpening)) {
        const long checks = result.checks;
        result = RealizeWithin(request, kInfinite, kInfinite);
        result.checks += checks;
    }
    return result;
}

// ---- Mending ---------------------------------------------------------------------------------

namespace {

// The faults at the positions from `lo` to `hi` of the `count` chords.
std::vector<CFault> FaultsAround(const CChord* chords, int count, int lo, int hi, int mode,
                                 int meter, bool strict) {
    std::vector<CFault> out;
    const CLeadingContext leading{chords, count, mode, meter};
    for (int i = std::max(0, lo); i <= std::min(count - 1, hi); ++i) {
        const CRuleMask rules = RulebookFaults(leading, i, strict);
        for (int r = 1; r < 32; ++r)
            if (rules & (CRuleMask{1} << r))
                out.push_back(CFault{static_cast<EVoiceRule>(r), EStrictRule::kNone, i});
        if (!strict)
            continue;
        const CStrictMask mask = FindStrictFaultMask(leading, i);
        for (int r = 1; r <= kStrictRuleCount; ++r)
            if (mask & StrictBit(static_cast<EStrictRule>(r)))
                out.push_back(CFault{EVoiceRule::kNone, static_cast<EStrictRule>(r), i});
    }
    return out;
}
std::vector<CFault> FaultsAround(const std::vector<CChord>& chords, int lo, int hi, int mode,
                                 int meter, bool strict) {
    return FaultsAround(chords.data(), static_cast<int>(chords.size()), lo, hi, mode, meter,
                        strict);
}

} // namespace

std::vector<CFault> FindFaults(const CChord* chords, int count, int mode, int meter, bool strict) {
    return FaultsAround(chords, count, 0, count - 1, mode, meter, strict);
}

namespace {

// How near a correction stays to what the student wrote, compared in this order: the fewest
// notes changed (a student who wrote one note wrong is shown that note), then the chord's own
// degree before another degree, then its own kind before another size or added tone on its
// degree (V as V7; an incomplete triad completed is the same kind), then the smallest moves,
// then its own inversion. Where two notes must change either way, a teacher mends the
// student's V as a V, and writes III there only when no V will do.
struct CNearness {
    int roots = 0, changed = 0, kinds = 0, moved = 0, harmonies = 0;
    CNearness operator+(const CNearness& o) const {
        return {roots + o.roots, changed + o.changed, kinds + o.kinds, moved + o.moved,
                harmonies + o.harmonies};
    }
    bool operator<(const CNearness& o) const {
        return std::tie(changed, roots, kinds, moved, harmonies) <
               std::tie(o.changed, o.roots, o.kinds, o.moved, o.harmonies);
    }
};

struct CCandidate {
    CNearness near;
    const CChord* chord = nullptr;
};

// The voicings a chord may be corrected to, nearest first (the notes of the fixed voices kept):
// its own harmony's and those of every other harmony the topic admits. Without `byDegree`
// (a vertical that is no chord of the course has no degree of its own to keep) the degree and
// the kind are not compared.
std::vector<CCandidate> Alternatives(CVoicingCache& cache, const CChord& c, bool last,
                                     std::uint8_t fixed, std::size_t nearest,
                                     bool byDegree = false) {
    std::vector<CCandidate> out;
    const std::vector<CHarmony>& harmonies = cache.Harmonies();
    for (std::size_t h = 0; h < harmonies.size(); ++h) {
        const CChord& proto = harmonies[h].proto;
        const bool same = SameSymbol(proto, c);
        const int bass = fixed & 1u ? c.GetNote(kBass) : -1;
        const int soprano = fixed & 8u ? c.GetNote(kSoprano) : -1;
        if (bass >= 0 && proto.m_scale[Mod7(proto.m_root + harmonies[h].bassOffset)] != Mod12(bass))
            continue;
        const CVoicings& v = cache.Get(static_cast<int>(h), bass, soprano);
        for (const CChord& x : last ? v.last : v.middle) {
            CCandidate cand;
            CNearness& n = cand.near;
            bool keeps = true;
            for (int voice = 0; voice < 4; ++voice) {
                const int d = std::abs(x.GetNote(static_cast<i16>(voice)) -
                                       c.GetNote(static_cast<i16>(voice)));
                if (d != 0) {
                    ++n.changed;
                    n.moved += d;
                    if (fixed & (1u << voice))
                        keeps = false;
                }
            }
            if (!keeps || (n.changed == 0 && same))
                continue;
            n.harmonies = same ? 0 : 1;
            if (byDegree) {
                const bool otherSize = std::max<int>(proto.m_size, 3) != std::max<int>(c.m_size, 3);
                n.roots = proto.m_root != c.m_root ? 1 : 0;
                n.kinds = n.roots == 0 && (otherSize || proto.m_extra != c.m_extra) ? 1 : 0;
            }
            cand.chord = &x;
            out.push_back(cand);
        }
    }
    // Only the `nearest` are wanted, in order.
    const auto nearer = [](const CCandidate& a, const CCandidate& b) { return a.near < b.near; };
    const std::size_t keep = std::min(nearest, out.size());
    std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keep), out.end(),
                      nearer);
    out.resize(keep);
    return out;
}

bool IsTarget(const CFault& f, const CFault& target) {
    return f.rule == target.rule && f.strict == target.strict;
}

} // namespace

// A correction of one chord is looked for among its nearest voicings only.
constexpr std::size_t kNearestAlone = 400;

CMend MendFault(const CMendRequest& request, const CFault& fault) {
    CMend mend;
    const int n = static_cast<int>(request.chords.size());
    if (n == 0 || fault.index < 0 || fault.index >= n)
        return mend;
    const CChord& any = request.chords.front();
    CVoicingCache& cache = SharedCache(request.topic, any.m_tonic, any.m_minor != 0);
    // A fault is found where its last chord arrives; the chords it concerns are that one and
    // the one or two before it, and the rules that look back reach two positions further on.
    const int at = fault.index;
    const int lo = at - 2, hi = at + 2;
    const std::vector<CFault> before =
        FaultsAround(request.chords, lo, hi, request.mode, request.meter, request.strict);
    const auto acceptable = [&](const std::vector<CChord>& chords) {
        const std::vector<CFault> after =
            FaultsAround(chords, lo, hi, request.mode, request.meter, request.strict);
        for (const CFault& f : after) {
            if (IsTarget(f, fault) && f.index >= at - 1 && f.index <= at + 1)
                return false;
            // A further judge decides what is new by its own reading of the rules.
            if (!request.accepts && std::find(before.begin(), before.end(), f) == before.end())
                return false;
        }
        return !request.accepts || request.accepts(chords);
    };

    // The positions that may change: the chord at fault, the one before it, and both.
    std::vector<std::vector<int>> choices = {{at}};
    if (at > 0)
        choices.push_back({at - 1});
    if (at > 1 && fault.strict != EStrictRule::kNone)
        choices.push_back({at - 2});
    if (at + 1 < n && fault.strict != EStrictRule::kNone)
        choices.push_back({at + 1}); // a fault found at the chord before its arrival
    if (at > 0)
        choices.push_back({at - 1, at});

    struct CBest {
        CNearness near{1 << 20, 1 << 20, 1 << 20, 1 << 20, 1 << 20}; // farther than any
        std::vector<CChord> chords;
        std::vector<int> positions;
    } best;

    std::vector<CChord> work = request.chords;
    for (const std::vector<int>& positions : choices) {
        if (positions.size() == 1) {
            const int p = positions[0];
            const std::vector<CCandidate> alts =
                Alternatives(cache, request.chords[static_cast<std::size_t>(p)], p == n - 1,
                             request.fixedVoices, kNearestAlone, true);
            for (const CCandidate& a : alts) {
                if (!(a.near < best.near))
                    break; // sorted: nothing later is nearer
                work[static_cast<std::size_t>(p)] = *a.chord;
                if (acceptable(work)) {
                    best = CBest{a.near, work, positions};
                    break;
                }
            }
            work[static_cast<std::size_t>(p)] = request.chords[static_cast<std::size_t>(p)];
            continue;
        }
        // Two chords at once: each of the nearest few of one with each of the other.
        const int p = positions[0], q = positions[1];
        constexpr std::size_t kNearest = 48;
        const std::vector<CCandidate> altP =
            Alternatives(cache, request.chords[static_cast<std::size_t>(p)], false,
                         request.fixedVoices, kNearest, true);
        const std::vector<CCandidate> altQ =
            Alternatives(cache, request.chords[static_cast<std::size_t>(q)], q == n - 1,
                         request.fixedVoices, kNearest, true);
        for (const CCandidate& a : altP)
            for (const CCandidate& b : altQ) {
                const CNearness both = a.near + b.near;
                if (!(both < best.near))
                    continue;
                work[static_cast<std::size_t>(p)] = *a.chord;
                work[static_cast<std::size_t>(q)] = *b.chord;
                if (acceptable(work))
                    best = CBest{both, work, positions};
            }
        work[static_cast<std::size_t>(p)] = request.chords[static_cast<std::size_t>(p)];
        work[static_cast<std::size_t>(q)] = request.chords[static_cast<std::size_t>(q)];
    }
    if (best.chords.empty())
        return mend;
    mend.found = true;
    mend.chords = std::move(best.chords);
    mend.changed = best.positions;
    mend.notesChanged = best.near.changed;
    mend.semitonesMoved = best.near.moved;
    return mend;
}

std::vector<CChord> NearestVoicings(int key, int mode, int topic, const int (&notes)[4],
                                    std::uint8_t fixedVoices, bool last, std::size_t count,
                                    const CChord* intended) {
    CVoicingCache& cache = SharedCache(topic, key, mode != 0);
    CChord c;
    if (intended) {
        c.m_root = intended->m_root;
        c.m_size = intended->m_size == 2 ? 3 : intended->m_size;
        c.m_inversion = intended->m_inversion;
        c.m_extra = intended->m_extra;
    }
    c.m_tonic = static_cast<i16>(key);
    c.m_minor = mode != 0 ? 1 : 0;
    for (int v = 0; v < 4; ++v) {
        c.m_voices[v].m_pitch = static_cast<i16>(Mod12(notes[v]));
        c.m_voices[v].m_octave = static_cast<i16>((notes[v] - 36) / 12);
    }
    std::vector<CCandidate> alts =
        Alternatives(cache, c, last, fixedVoices, intended ? std::size_t{1} << 20 : count);
    if (intended)
        std::stable_partition(alts.begin(), alts.end(),
                              [](const CCandidate& a) { return a.near.harmonies == 0; });
    std::vector<CChord> out;
    for (std::size_t i = 0; i < alts.size() && out.size() < count; ++i)
        out.push_back(*alts[i].chord);
    return out;
}

} // namespace varto
