// The chord vocabulary: the forms each degree has, as a harmony textbook lists them.
#include "model/Vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace varto {
namespace {

using Form = std::tuple<int, int, int, int>; // root, size, inversion, added tone

// The course's vocabulary written out by hand: triads and seventh chords in every position on
// every degree, the incomplete triad on I and V, the ninth chord on V and (in major) on II, the
// fourth and the sixth added to the seventh chords of V and VII and the ninth chord of V, never
// in place of the bass tone.
std::set<Form> Textbook(bool minor) {
    std::set<Form> v;
    for (int root = 0; root < 7; ++root) {
        for (int inversion = 0; inversion < 3; ++inversion)
            v.insert({root, 3, inversion, -1});
        for (int inversion = 0; inversion < 4; ++inversion)
            v.insert({root, 4, inversion, -1});
    }
    v.insert({0, 2, 0, -1});
    v.insert({4, 2, 0, -1});
    v.insert({4, 5, 0, -1});
    if (!minor)
        v.insert({1, 5, 0, -1});
    for (int root : {4, 6}) {
        for (int inversion : {0, 2, 3}) // the fourth replaces the third: not in the sixth chord
            v.insert({root, 4, inversion, 3});
        for (int inversion : {0, 1, 3}) // the sixth replaces the fifth: not in the six-four
            v.insert({root, 4, inversion, 5});
    }
    v.insert({4, 5, 0, 3});
    v.insert({4, 5, 0, 5});
    return v;
}

TEST(Vocabulary, TableIsTheTextbookListInReadingOrder) {
    for (bool minor : {false, true}) {
        SCOPED_TRACE(minor ? "minor" : "major");
        const std::vector<CChordForm> forms = ChordForms(minor);
        std::set<Form> listed;
        for (const CChordForm& f : forms) {
            listed.insert({f.root, f.size, f.inversion, f.extra});
            // Each question the readers ask of the table agrees with the list.
            EXPECT_TRUE(HasChordSize(f.root, minor, f.size));
            EXPECT_LT(f.inversion, InversionCount(f.size));
            if (f.extra != -1) {
                EXPECT_TRUE(HasAddedTones(f.root, f.size));
                EXPECT_TRUE(AddedToneFits(f.inversion, f.extra));
            }
        }
        EXPECT_EQ(listed.size(), forms.size()) << "a form listed twice";
        EXPECT_EQ(listed, Textbook(minor));
        // By root, size, inversion, then none, the fourth, the sixth: the order the readers
        // enumerate in (-1 < 3 < 5 sorts the added tones as listed).
        EXPECT_TRUE(std::is_sorted(forms.begin(), forms.end(), [](const auto& a, const auto& b) {
            return std::tie(a.root, a.size, a.inversion, a.extra) <
                   std::tie(b.root, b.size, b.inversion, b.extra);
        }));
        // The size ranges hold exactly the sizes the list has on each root.
        for (int root = 0; root < 7; ++root)
            for (int size = 1; size <= 6; ++size)
                EXPECT_EQ(HasChordSize(root, minor, size), listed.count({root, size, 0, -1}) == 1)
                    << "root " << root << " size " << size;
    }
}

} // namespace
} // namespace varto
