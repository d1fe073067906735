// The engraver on its own, without a widget: long scores break into systems of whole bars that
// keep to the width, and what it draws on an image has ink at every notehead the layout places
// and paper between the staves.
#include "engrave/Engraver.h"
#include "engrave/ScoreImage.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <vector>

namespace varto {
namespace {

CScore RandomScore(int tonic, bool minor, int length, int meter, std::uint32_t seed) {
    Srand(seed);
    std::vector<CChord> chords(static_cast<std::size_t>(length));
    for (CChord& c : chords) {
        c.m_tonic = static_cast<std::int16_t>(tonic);
        c.m_minor = minor ? 1 : 0;
        c.Randomize();
    }
    return BuildScore(chords, meter);
}

struct CSystemsCase {
    const char* name;
    int length, meter;
    double width; // in staff spaces
};
void PrintTo(const CSystemsCase& c, std::ostream* os) {
    *os << c.name;
}

class Systems : public testing::TestWithParam<CSystemsCase> {};

TEST_P(Systems, WholeBarsWithinTheWidthEveryChordOnce) {
    const CSystemsCase& c = GetParam();
    const CScore score = RandomScore(3, true, c.length, c.meter, 7);
    CEngraveStyle style;
    style.space = 8;
    const double width = c.width * style.space;
    const std::vector<CStaffLayout> systems = LayoutSystems(score, style, width);
    ASSERT_FALSE(systems.empty());
    std::size_t next = 0;
    int bar = 0;
    for (std::size_t s = 0; s < systems.size(); ++s) {
        SCOPED_TRACE("system " + std::to_string(s));
        const CStaffLayout& L = systems[s];
        EXPECT_EQ(L.showTime, s == 0);
        EXPECT_EQ(L.finalBar, s + 1 == systems.size());
        EXPECT_EQ(L.firstChord, next);
        EXPECT_EQ(L.firstBar, bar);
        EXPECT_EQ(L.firstChord % static_cast<std::size_t>(score.beats), 0u); // a bar begins it
        // Wider than the page only when a single bar does not fit.
        const int bars = static_cast<int>(L.barLines.size()) + 1;
        EXPECT_TRUE(L.size.width() <= width + 1e-6 || bars == 1) << L.size.width();
        next += L.chords.size();
        bar += bars;
        // Rests only where the score ends.
        EXPECT_EQ(!L.rests.empty(), L.finalBar && score.RestsAtEnd() > 0);
        for (std::size_t k = 0; k < L.chords.size(); ++k)
            for (int v = 0; v < 4; ++v)
                EXPECT_EQ(L.chords[k].heads[static_cast<std::size_t>(v)].note,
                          score.chords[L.firstChord + k].voices[static_cast<std::size_t>(v)].note);
    }
    EXPECT_EQ(next, score.chords.size());
    EXPECT_EQ(bar, score.Bars());
    // Every system's columns line up: one width for all.
    const double column = systems.front().chords.front().rect.width();
    for (const CStaffLayout& L : systems)
        for (const auto& col : L.chords)
            EXPECT_DOUBLE_EQ(col.rect.width(), column);
}

INSTANTIATE_TEST_SUITE_P(Scores, Systems,
                         testing::Values(CSystemsCase{"OneSystem", 8, 0, 200},
                                         CSystemsCase{"Long2of4", 41, 0, 90},
                                         CSystemsCase{"Long3of4", 40, 1, 70},
                                         CSystemsCase{"NarrowerThanABar", 7, 1, 10}),
                         [](const testing::TestParamInfo<CSystemsCase>& param) {
                             return param.param.name;
                         });

// Ink at every notehead, paper between the staves, on a white image at two sizes.
TEST(Engraver, DrawsInkAtTheHeads) {
    const CScore score = RandomScore(6, false, 14, 0, 3);
    for (const double space : {6.0, 12.0}) {
        CEngraveStyle style;
        style.space = space;
        for (const CStaffLayout& L : LayoutSystems(score, style, 60 * space)) {
            QImage image(L.size.toSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            DrawStaff(p, L, CDrawOptions{});
            p.end();
            for (const auto& c : L.chords)
                for (const auto& h : c.heads) {
                    ASSERT_TRUE(h.present);
                    EXPECT_LT(image.pixelColor(h.centre.toPoint()).lightnessF(), 0.25);
                }
            const QPoint blank(static_cast<int>(L.chords.front().rect.left() + 2),
                               static_cast<int>(L.trebleTop + 7.5 * space));
            EXPECT_GT(image.pixelColor(blank).lightnessF(), 0.9);
        }
    }
}

// The score as a picture: a PNG that has ink at the heads of its first system, an SVG that an
// XML reader takes, and a clear refusal of another kind of file.
TEST(ScoreImage, PngAndSvgAndNothingElse) {
    const CScore score = RandomScore(8, true, 9, 1, 11);
    QTemporaryDir dir;
    std::string error;
    const std::string png = dir.filePath(QStringLiteral("score.PNG")).toStdString();
    ASSERT_TRUE(WriteScoreImage(score, png, error)) << error;
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    CEngraveStyle style; // the image's own: a staff space of 10, drawn at twice the size
    style.space = 10;
    const CStaffLayout L = LayoutSystems(score, style, 1400).front();
    EXPECT_EQ(image.width(), static_cast<int>(L.size.width() * 2));
    for (const auto& c : L.chords)
        for (const auto& h : c.heads)
            EXPECT_LT(image.pixelColor((h.centre * 2).toPoint()).lightnessF(), 0.25);

    const QString svg = dir.filePath(QStringLiteral("score.svg"));
    ASSERT_TRUE(WriteScoreImage(score, svg.toStdString(), error)) << error;
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int paths = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"path")
            ++paths;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(paths, 9 * 4);

    EXPECT_FALSE(
        WriteScoreImage(score, dir.filePath(QStringLiteral("a.gif")).toStdString(), error));
    EXPECT_NE(error.find(".png or .svg"), std::string::npos) << error;
}

} // namespace
} // namespace varto
