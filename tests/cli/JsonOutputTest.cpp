// `generate --format json` writes its lines directly; they must be byte for byte what the
// nlohmann tree it replaced printed, for every kind of exercise and for any string.
#include "JsonOutput.h"
#include "JsonWriter.h"

#include "output/Notation.h"
#include "support/JsonTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace varto::cli {
namespace {

using Json = nlohmann::ordered_json;
using test::TreeComposition;

// One row of the table: a test name, the options to compose with and how many different seeds to
// try with them.
struct COptionsCase {
    const char* name;
    CGenerateOptions options;
    int seeds;
};

class JsonOutput : public testing::TestWithParam<COptionsCase> {};

// Composes one exercise per seed and compares the directly written line with the dump of the tree
// built from the same composition and the same chord text. The tree is an ordered_json, which
// keeps insertion order, so members in another order fail as well as wrong values.
TEST_P(JsonOutput, SameBytesAsTheTree) {
    const COptionsCase& p = GetParam();
    std::string line;
    for (int i = 0; i < p.seeds; ++i) {
        // Spreads the seeds: i = 0, 1, 2 give 1, 7920, 15839. The largest count, 1500, ends at
        // 11870582, well inside an int.
        const auto seed = static_cast<std::uint32_t>(i * 7919 + 1);
        const CComposition c = Compose(p.options, seed);
        const std::string text = BuildSequenceText(c.core.m_progression).text;
        // The writer appends, so without this the second seed's line would follow the first.
        line.clear();
        AppendCompositionJson(line, c, text);
        ASSERT_EQ(line, TreeComposition(c, text).dump()) << "seed " << seed;
    }
}

// Fields not set here keep the defaults of CGenerateOptions.
CGenerateOptions Options(int topic, const char* key, const char* mode, const char* meter,
                         int length, bool random, const char* style = "rulebook") {
    CGenerateOptions o;
    o.style = style;
    o.topic = topic;
    o.key = key;
    o.mode = mode;
    o.meter = meter;
    o.length = length;
    o.random = random;
    return o;
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Generate, JsonOutput,
    testing::Values(COptionsCase{"Default", Options(12, "C", "dur", "2/4", 7, false), 300},
                    // Every topic, key, mode, meter and length the random draw reaches.
                    COptionsCase{"RandomTopic12", Options(12, "C", "dur", "2/4", 7, true), 1500},
                    COptionsCase{"RandomTopic1", Options(1, "C", "dur", "2/4", 7, true), 200},
                    COptionsCase{"RandomTopic5", Options(5, "C", "dur", "2/4", 7, true), 300},
                    COptionsCase{"RandomTopic8", Options(8, "C", "dur", "2/4", 7, true), 300},
                    COptionsCase{"FisMoll34", Options(10, "Fis", "moll", "3/4", 30, false), 100},
                    COptionsCase{"AsDur44", Options(6, "As", "dur", "4/4", 12, false), 100},
                    COptionsCase{"OneChord", Options(3, "Des", "dur", "2/4", 1, false), 50},
                    COptionsCase{"StrictRandom", Options(12, "C", "dur", "2/4", 7, true, "strict"),
                                 200}),
    [](const testing::TestParamInfo<COptionsCase>& p) { return p.param.name; });

// Strings with every kind of character the escaping treats apart.
TEST(JsonWriter, StringsAndNumbersAsNlohmannDumpsThem) {
    // Starts at 1 and stops before 0x80, since a lone byte from there up is not valid UTF-8 and
    // dump() throws on it.
    std::string all;
    for (int c = 1; c < 0x80; ++c)
        all += static_cast<char>(c);
    const std::string strings[] = {
        "",
        "plain",
        "quote \" and backslash \\",
        "tab\tnew line\nreturn\r",
        "\b\f\x01\x1f\x7f",
        "II6 - V\xd0\xb3 - I", // Cyrillic marks as the notation writes them
        "\xe2\x99\xaf \xf0\x9d\x84\x9e",
        all, // sharp sign, G clef, every ASCII character
    };
    for (const std::string& s : strings) {
        std::string out;
        CJsonWriter w(out);
        w.BeginArray();
        w.Value(s);
        w.EndArray();
        EXPECT_EQ(out, Json::array({s}).dump());
    }

    std::string out;
    CJsonWriter w(out);
    w.BeginObject();
    // Edge values by width: a uint8_t must print as the number 255, not as a character, and
    // 4294967295 must not turn into -1.
    w.Member("min", std::int16_t{-32768});
    w.Member("byte", std::uint8_t{255});
    w.Member("big", std::uint32_t{4294967295u});
    w.Member("int", -1);
    w.Member("yes", true);
    w.Member("no", false);
    w.Key("empty");
    // An empty array still counts as a value, so a comma must precede "nested".
    w.BeginArray();
    w.EndArray();
    w.Key("nested");
    w.BeginObject();
    w.Key("a");
    w.BeginArray();
    // The same inside an array: the expected text is [{},0].
    w.BeginObject();
    w.EndObject();
    w.Value(0);
    w.EndArray();
    w.EndObject();
    w.EndObject();
    // Json::array is spelled out because nlohmann reads a braced list of string-led pairs as an
    // object.
    const Json tree = {{"min", std::int16_t{-32768}},
                       {"byte", std::uint8_t{255}},
                       {"big", std::uint32_t{4294967295u}},
                       {"int", -1},
                       {"yes", true},
                       {"no", false},
                       {"empty", Json::array()},
                       {"nested", {{"a", Json::array({Json::object(), 0})}}}};
    EXPECT_EQ(out, tree.dump());
}

} // namespace
} // namespace varto::cli
