// Worksheets read back as a user's tools read them: the PDF pages rendered by pdftoppm have ink
// at every notehead the layout places, and on the student's sheet nothing where the answer's
// hidden notes would stand; exercises never split across pages.
#include "engrave/Worksheet.h"
#include "generator/HarmonyCore.h"
#include "model/Random.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

namespace varto {
namespace {

CWorksheet Sheet(EWorksheetKind kind, int count, int tonic, bool minor) {
    CWorksheet sheet;
    sheet.kind = kind;
    sheet.title = "Проверка";
    sheet.topicName = "12 - Полная диатоника";
    for (int i = 0; i < count; ++i) {
        CHarmonyCore core;
        core.m_nTopic = 11;
        core.m_nKey = tonic;
        core.m_nMode = minor ? 1 : 0;
        core.m_nMeter = i % 2;
        core.m_nLength = 12;
        Srand(static_cast<std::uint32_t>(500 + i));
        core.ComposeProgression();
        sheet.exercises.push_back(
            {core.m_progression, nullptr, core.m_nMeter, static_cast<std::uint32_t>(500 + i)});
    }
    return sheet;
}

bool HavePdftoppm() {
    return std::system("pdftoppm -v >/dev/null 2>&1") == 0;
}

// The pages of a PDF as pdftoppm draws them at `dpi`.
std::vector<QImage> Rendered(const QString& pdf, int dpi) {
    const QString prefix = pdf + QStringLiteral("-page");
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -png '" +
                                pdf.toStdString() + "' '" + prefix.toStdString() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<QImage> pages;
    QDir dir = QFileInfo(pdf).dir();
    QStringList names = dir.entryList({QFileInfo(prefix).fileName() + QStringLiteral("*.png")},
                                      QDir::Files, QDir::Name);
    for (const QString& name : names)
        pages.emplace_back(dir.filePath(name));
    return pages;
}

// The share of dark pixels in a square around a point given in points.
double Ink(const QImage& page, QPointF at, int dpi, double halfPoints) {
    const double k = dpi / 72.0;
    const int cx = static_cast<int>(at.x() * k), cy = static_cast<int>(at.y() * k);
    const int r = std::max(1, static_cast<int>(halfPoints * k));
    int dark = 0, all = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x, ++all)
            if (page.valid(x, y) && page.pixelColor(x, y).lightnessF() < 0.5)
                ++dark;
    return static_cast<double>(dark) / all;
}

struct CKindCase {
    const char* name;
    EWorksheetKind kind;
    int tonic;
    bool minor;
    int givenVoices; // notes the sheet shows per chord
};
void PrintTo(const CKindCase& c, std::ostream* os) {
    *os << c.name;
}

class WorksheetPages : public testing::TestWithParam<CKindCase> {};

TEST_P(WorksheetPages, NoteheadsInkedWhereTheLayoutPutsThemAndNowhereElse) {
    if (!HavePdftoppm())
        GTEST_SKIP() << "pdftoppm is not installed (apt-get install poppler-utils)";
    const CKindCase& c = GetParam();
    const CWorksheet sheet = Sheet(c.kind, 6, c.tonic, c.minor);
    QTemporaryDir dir;
    const QString sheetPdf = dir.filePath(QStringLiteral("sheet.pdf"));
    const QString keyPdf = dir.filePath(QStringLiteral("key.pdf"));
    std::string error;
    CWorksheetPages student, answers;
    ASSERT_TRUE(WriteWorksheetPdf(sheetPdf.toStdString(), sheet, false, error, &student)) << error;
    ASSERT_TRUE(WriteWorksheetPdf(keyPdf.toStdString(), sheet, true, error, &answers)) << error;
    ASSERT_EQ(student.count, answers.count); // the same layout, page for page
    ASSERT_GE(answers.count, 2);             // six exercises do not fit one page

    const int dpi = 150;
    const std::vector<QImage> studentPages = Rendered(sheetPdf, dpi);
    const std::vector<QImage> keyPages = Rendered(keyPdf, dpi);
    ASSERT_EQ(static_cast<int>(keyPages.size()), answers.count);
    ASSERT_EQ(static_cast<int>(studentPages.size()), student.count);

    std::size_t keyHeads = 0, shownHeads = 0;
    for (int page = 0; page < answers.count; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const auto& shown = student.heads[static_cast<std::size_t>(page)];
        for (const QPointF& head : answers.heads[static_cast<std::size_t>(page)]) {
            EXPECT_GT(Ink(keyPages[static_cast<std::size_t>(page)], head, dpi, 1.8), 0.6)
                << head.x() << "," << head.y();
            // On the student's sheet a hidden note leaves the paper white there, but for a
            // staff or ledger line or a stem (a head given nearby is not a hidden one).
            const bool given = std::any_of(shown.begin(), shown.end(), [&](const QPointF& s) {
                return std::abs(s.x() - head.x()) < 7 && std::abs(s.y() - head.y()) < 7;
            });
            if (!given) {
                EXPECT_LT(Ink(studentPages[static_cast<std::size_t>(page)], head, dpi, 1.8), 0.35)
                    << head.x() << "," << head.y();
            }
        }
        for (const QPointF& head : shown)
            EXPECT_GT(Ink(studentPages[static_cast<std::size_t>(page)], head, dpi, 1.8), 0.6);
        keyHeads += answers.heads[static_cast<std::size_t>(page)].size();
        shownHeads += shown.size();
    }
    EXPECT_EQ(keyHeads, 6u * 12u * 4u);
    EXPECT_EQ(shownHeads, 6u * 12u * static_cast<std::size_t>(c.givenVoices));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WorksheetPages,
    testing::Values(CKindCase{"Dictation", EWorksheetKind::Dictation, 3, true, 0},
                    CKindCase{"Bass", EWorksheetKind::Bass, 6, false, 1},
                    CKindCase{"Soprano", EWorksheetKind::Soprano, 8, true, 1},
                    CKindCase{"Degrees", EWorksheetKind::Degrees, 1, false, 0}),
    [](const testing::TestParamInfo<CKindCase>& param) { return param.param.name; });

// An exercise taller than a page goes on over the pages it needs, system by system, every
// note on the paper; the next exercise starts below it.
TEST(Worksheet, ALongExerciseGoesOnOverPages) {
    CWorksheet sheet = Sheet(EWorksheetKind::Bass, 2, 2, false);
    CHarmonyCore core;
    core.m_nLength = 150;
    Srand(9);
    core.ComposeProgression();
    sheet.exercises[0].chords = core.m_progression;
    QTemporaryDir dir;
    std::string error;
    CWorksheetPages pages;
    ASSERT_TRUE(WriteWorksheetPdf(dir.filePath(QStringLiteral("long.pdf")).toStdString(), sheet,
                                  true, error, &pages));
    EXPECT_GE(pages.count, 3);
    std::size_t heads = 0;
    for (const auto& page : pages.heads) {
        EXPECT_FALSE(page.empty());
        for (const QPointF& h : page) {
            EXPECT_GT(h.y(), 40);
            EXPECT_LT(h.y(), 842 - 40);
        }
        heads += page.size();
    }
    EXPECT_EQ(heads, (150u + 12u) * 4u);
}

TEST(Worksheet, PaperSizesAndAFileThatCannotBeWritten) {
    CWorksheet sheet = Sheet(EWorksheetKind::Bass, 1, 0, false);
    QTemporaryDir dir;
    std::string error;
    CWorksheetPages pages;
    for (const bool letter : {false, true}) {
        sheet.letter = letter;
        ASSERT_TRUE(WriteWorksheetPdf(dir.filePath(QStringLiteral("one.pdf")).toStdString(), sheet,
                                      true, error, &pages));
        EXPECT_EQ(pages.count, 1);
        // Every head on the paper: within 612 x 792 points for Letter, 595 x 842 for A4.
        for (const QPointF& h : pages.heads[0]) {
            EXPECT_LT(h.x(), letter ? 612 : 595);
            EXPECT_LT(h.y(), letter ? 792 : 842);
        }
    }
    EXPECT_FALSE(WriteWorksheetPdf(dir.filePath(QStringLiteral("no/such/folder.pdf")).toStdString(),
                                   sheet, false, error));
    EXPECT_NE(error.find("no/such"), std::string::npos) << error;
}

} // namespace
} // namespace varto
