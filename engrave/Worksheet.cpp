/*
 * Paints a worksheet or its answer key on a paged device, and wraps that into a PDF file.
 * PaintWorksheet first lays out all exercises as blocks, then Paginate deals them out to pages as
 * pieces, and only then does painting begin, because the footer names the total number of pages.
 * Layout, pagination and painting all count in points, and the painter is scaled to the device's
 * resolution. The heights that pagination assumes and the steps by which painting moves down the
 * page must therefore be changed together. WriteWorksheetPdf sets the paper, paints into memory
 * and writes the file last.
 */
#include "engrave/Worksheet.h"
#include "model/Settings.h"

#include "engrave/Engraver.h"
#include "output/AtomicFile.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace varto {

namespace {

// Measures in points (1/72 inch).
constexpr double kMargin = 40;
constexpr double kFooterBottom = 22; // from the paper's lower edge to the page number's baseline
constexpr double kStaffSpace = 5.5;  // 1.9 mm: a staff to write notes in by hand
// Where the student writes the symbols, a column wide enough for one written in pencil
// (VII6/5мн): 7 spaces, 13.6 mm.
constexpr double kWritingColumn = 7.0;
constexpr double kTitleSize = 17;
constexpr double kLineSize = 10.5;
constexpr double kLabelSize = 10;
constexpr double kFooterSize = 9;
constexpr double kExerciseGap = 10;

// The page's texts in both languages, Russian first.
struct CPaperText {
    const char* russian;
    const char* english;
    // Any language other than English gets the Russian text.
    const char* In(ELanguage language) const {
        return language == ELanguage::English ? english : russian;
    }
};

struct CKindText {
    EWorksheetKind kind;
    CPaperText task;  // what the student does, under the title
    CVoiceMask given; // the voices the sheet writes, bass first
    bool symbols;     // the sheet gives the symbols
};
// KindText searches these rows by kind, so their order is free except for the first, which also
// serves a kind that has no row.
constexpr CKindText kKinds[] = {
    {EWorksheetKind::Dictation,
     {"Диктант: запишите четыре голоса и цифровку услышанной последовательности",
      "Dictation: write the four voices and the symbols of the progression you hear"},
     {false, false, false, false},
     false},
    {EWorksheetKind::Bass,
     {"Задача на бас: допишите тенор, альт и сопрано",
      "Figured bass: add the tenor, the alto and the soprano"},
     {true, false, false, false},
     true},
    {EWorksheetKind::Soprano,
     {"Гармонизация мелодии: допишите нижние голоса и цифровку",
      "Harmonize the melody: add the lower voices and the symbols"},
     {false, false, false, true},
     false},
    {EWorksheetKind::Degrees,
     {"Цифровка: запишите последовательность в четыре голоса",
      "Degrees: write the progression in four voices"},
     {false, false, false, false},
     true},
};
constexpr CPaperText kAnswersText = {"Ответы", "Answers"};
constexpr CPaperText kPageText = {"Страница %1 из %2", "Page %1 of %2"};
constexpr CPaperText kCodeText = {"Лист %1 · %2", "Sheet %1 · %2"}; // the code, the page

// The fallback row gives neither voices nor symbols, so a kind missing from the table cannot
// reveal an answer on the student's sheet.
const CKindText& KindText(EWorksheetKind kind) {
    for (const CKindText& k : kKinds)
        if (k.kind == kind)
            return k;
    return kKinds[0];
}

QFont TextFont(double size, bool bold = false) {
    QFont f(QStringLiteral("FreeSerif"));
    f.setFamilies({QStringLiteral("FreeSerif"), QStringLiteral("Times"), QStringLiteral("serif")});
    // A size in pixels is a size in the painter's units, which PaintWorksheet scales to points; a
    // point size would be converted by the device's resolution a second time. Whole numbers only:
    // 10.5 becomes 11, and the lower limit of 1 keeps the size valid for Qt.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setBold(bold);
    return f;
}

// One exercise as it is printed: its label and systems.
struct CBlock {
    QString label;
    std::vector<CStaffLayout> systems;
    // The label's line and all systems, without the gap that follows the exercise.
    double height = 0;
};

// A part of an exercise on one page: its systems [first, last), with the label when it begins
// the exercise.
struct CPiece {
    // Index into the blocks given to Paginate; PaintWorksheet looks the block up in the same
    // vector.
    std::size_t block;
    std::size_t first, last;
    bool label;
};

// The pages' pieces: an exercise is never split, unless it alone is taller than a page; then it
// begins on a page of its own and goes on, system by system, over the pages it needs.
std::vector<std::vector<CPiece>> Paginate(const std::vector<CBlock>& blocks, double room,
                                          double labelHeight) {
    // Starting with one empty page means that a sheet without exercises still prints its header
    // and footer.
    std::vector<std::vector<CPiece>> pages(1);
    double used = 0;
    const auto newPage = [&] {
        pages.emplace_back();
        used = 0;
    };
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const CBlock& block = blocks[b];
        // With room 600 and three blocks of 250, used grows to 260 and 520, and the third block,
        // needing 770, opens a new page. The test for an empty page keeps a block taller than the
        // room from leaving a blank page before it.
        if (!pages.back().empty() && used + block.height > room)
            newPage();
        if (block.height <= room) {
            pages.back().push_back({b, 0, block.systems.size(), true});
            used += block.height + kExerciseGap;
            continue;
        }
        CPiece piece{b, 0, 0, true};
        used += labelHeight;
        for (std::size_t k = 0; k < block.systems.size(); ++k) {
            const double h = block.systems[k].size.height();
            // A piece takes at least one system, even one taller than the page, so no piece is
            // empty and the loop moves on. With room 600, a label of 12 and four systems of 200,
            // used reaches 412 after two; the third would make 612, so the pieces are [0, 2) and
            // [2, 4).
            if (piece.last > piece.first && used + h > room) {
                pages.back().push_back(piece);
                newPage();
                piece = {b, k, k, false};
            }
            piece.last = k + 1;
            used += h;
        }
        pages.back().push_back(piece);
        used += kExerciseGap;
    }
    return pages;
}

} // namespace

CWorksheetPages PaintWorksheet(QPagedPaintDevice& device, const CWorksheet& sheet, bool answers) {
    const CKindText& kind = KindText(sheet.kind);
    const QPageLayout page = device.pageLayout();
    const QRectF full = page.fullRect(QPageLayout::Point);
    const QRectF paint = page.paintRect(QPageLayout::Point);
    // The painter starts at the printable area's corner; our margins count from the paper's.
    const double left = std::max(kMargin, paint.left()) - paint.left();
    // With an unprintable edge of 18 points the offset is 22, which puts the content 40 from the
    // paper's edge; with an edge of 50 it is 0.
    const double top = std::max(kMargin, paint.top()) - paint.top();
    const double width = full.width() - 2 * std::max(kMargin, paint.left());
    // The lower limit for exercises, counted from the printable area's top. Only the part of
    // kMargin that the unprintable edge does not already cover is taken off.
    const double bottom =
        paint.height() - std::max(0.0, kMargin - (full.bottom() - paint.bottom()));

    CEngraveStyle style;
    style.space = kStaffSpace;
    style.font = TextFont(10);
    style.uniformColumns = true; // the key and the sheet line up, the spacing tells nothing
    // The key keeps the sheet's columns, so that the two line up.
    style.minColumn = kind.symbols ? 0 : kWritingColumn;
    style.fillWidth = true;

    const QFontMetricsF titleMetrics(TextFont(kTitleSize, true));
    const QFontMetricsF lineMetrics(TextFont(kLineSize));
    const QFontMetricsF labelMetrics(TextFont(kLabelSize, true));
    // Must equal what the header adds to y below: the title, then 1 + 1.3 + 0.5 = 2.8 lines.
    // Otherwise Paginate would reckon with the wrong room.
    const double headerHeight =
        titleMetrics.height() + 2 * lineMetrics.height() + 0.8 * lineMetrics.height();
    const QFontMetricsF footerMetrics(TextFont(kFooterSize));

    std::vector<CBlock> blocks;
    blocks.reserve(sheet.exercises.size());
    for (std::size_t i = 0; i < sheet.exercises.size(); ++i) {
        const CWorksheetExercise& e = sheet.exercises[i];
        const bool known = !e.chords.empty() && e.chords.front().m_tonic >= 0;
        // The exercise's own key comes first, then the one spelled from its first chord. With no
        // chords, or a negative tonic in the first, a key of 0 fifths stands in.
        const CKeySpelling& key =
            e.key ? *e.key
                  : (known ? SpellKey(e.chords.front().m_tonic, e.chords.front().m_minor != 0)
                           : KeyOfFifths(0, false));
        // The student's sheet is built from the given voices alone, so the others are left out
        // before layout and not merely hidden while drawing.
        const CScore score = BuildScore(e.chords, key, e.meter, answers ? kAllVoices : kind.given);
        CBlock block;
        block.label = QStringLiteral("%1. %2, %3")
                          .arg(i + 1)
                          .arg(QString::fromUtf8(key.name))
                          .arg(QString::fromLatin1(MeterName(e.meter)));
        // The seed gives the answer away: on the key only.
        if (e.seed && answers)
            block.label += QStringLiteral(", seed %1").arg(*e.seed);
        block.systems = LayoutSystems(score, style, width);
        block.height = labelMetrics.height();
        for (const CStaffLayout& s : block.systems)
            block.height += s.size.height();
        blocks.push_back(std::move(block));
    }
    const auto pages = Paginate(blocks, bottom - top - headerHeight, labelMetrics.height());

    CWorksheetPages result;
    result.count = static_cast<int>(pages.size());
    result.heads.resize(pages.size());
    QPainter p(&device);
    // Device pixels per point: at 600 dpi, 600 / 72 = 8.33.
    const double scale = device.logicalDpiX() / 72.0;
    const QString title =
        sheet.title.empty() ? QStringLiteral("Varto") : QString::fromUtf8(sheet.title.c_str());
    const QString kindTask = QString::fromUtf8(kind.task.In(sheet.language));
    // A task set on the sheet replaces the whole line, on the key too, where the word for answers
    // is then not added.
    const QString task = !sheet.task.empty() ? QString::fromUtf8(sheet.task.c_str())
                         : answers           ? QString::fromUtf8(kAnswersText.In(sheet.language)) +
                                         QStringLiteral(". ") + kindTask
                                   : kindTask;
    CDrawOptions options;
    options.font = style.font;
    options.symbols = answers || kind.symbols;
    options.symbolLine = !options.symbols;

    for (std::size_t n = 0; n < pages.size(); ++n) {
        // The first page is there as soon as painting begins; asking for one here as well would
        // put a blank page in front.
        if (n > 0)
            device.newPage();
        // Without the reset, the scale of the page before would be multiplied by this one.
        p.resetTransform();
        p.scale(scale, scale);
        p.setPen(Qt::black);

        // Header: the title, the topic, the task; a rule under them.
        double y = top;
        p.setFont(TextFont(kTitleSize, true));
        p.drawText(QRectF(left, y, width, titleMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                   title);
        y += titleMetrics.height();
        p.setFont(TextFont(kLineSize));
        p.drawText(QRectF(left, y, width, lineMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromUtf8(sheet.topicName.c_str()));
        y += lineMetrics.height();
        p.drawText(QRectF(left, y, width, lineMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                   task);
        y += 1.3 * lineMetrics.height();
        p.fillRect(QRectF(left, y, width, 0.6), Qt::black);
        y += 0.5 * lineMetrics.height();

        for (const CPiece& piece : pages[n]) {
            const CBlock& block = blocks[piece.block];
            if (piece.label) {
                p.setFont(TextFont(kLabelSize, true));
                p.drawText(QRectF(left, y, width, labelMetrics.height()),
                           Qt::AlignLeft | Qt::AlignTop, block.label);
                y += labelMetrics.height() - 2 * kStaffSpace; // the staff's own room above it
            }
            for (std::size_t k = piece.first; k < piece.last; ++k) {
                const CStaffLayout& system = block.systems[k];
                p.save();
                p.translate(left, y);
                DrawStaff(p, system, options);
                p.restore();
                // A head's centre counts from its system's corner. Adding the system's place and
                // the printable area's corner makes it count from the paper's: a centre at x = 30
                // with left = 22 and an unprintable edge of 18 stands at 70.
                for (const auto& column : system.chords)
                    for (const auto& head : column.heads)
                        if (head.present)
                            result.heads[n].push_back(head.centre + QPointF(left, y) +
                                                      paint.topLeft());
                y += system.size.height();
            }
            // Gives back the 2 * kStaffSpace taken off under the label, so a piece with its label
            // moves y by exactly what Paginate counted: label, systems and gap.
            y += kExerciseGap + 2 * kStaffSpace;
        }

        // Footer, in the lower margin: the page's number.
        p.setFont(TextFont(kFooterSize));
        const double baseline = full.bottom() - kFooterBottom - paint.top();
        QString number =
            QString::fromUtf8(kPageText.In(sheet.language)).arg(n + 1).arg(pages.size());
        // The finished page text goes in as the second argument, giving "Sheet X · Page 1 of 3"
        // for a code X. Both are filled in by one call, so a percent sign in the code is not taken
        // for a placeholder.
        if (!sheet.code.empty())
            number = QString::fromUtf8(kCodeText.In(sheet.language))
                         .arg(QString::fromUtf8(sheet.code.c_str()), number);
        p.drawText(QPointF(left + (width - footerMetrics.horizontalAdvance(number)) / 2, baseline),
                   number);
    }
    p.end();
    return result;
}

bool WriteWorksheetPdf(const std::string& path, const CWorksheet& sheet, bool answers,
                       std::string& error, CWorksheetPages* pages) {
    QByteArray bytes;
    {
        // The writer and its buffer end with this block, before the bytes are read for the file.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        // Must be set before PaintWorksheet, which reads the layout and starts the first page.
        // Zero margins make the printable area the whole paper, so kMargin alone sets the borders.
        writer.setPageLayout(
            QPageLayout(QPageSize(sheet.letter ? QPageSize::Letter : QPageSize::A4),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        const QString title =
            sheet.title.empty() ? QStringLiteral("Varto") : QString::fromUtf8(sheet.title.c_str());
        writer.setTitle(answers ? title + QStringLiteral(" (") +
                                      QString::fromUtf8(kAnswersText.In(sheet.language)) +
                                      QStringLiteral(")")
                                : title);
        writer.setCreator(QStringLiteral("Varto"));
        const CWorksheetPages painted = PaintWorksheet(writer, sheet, answers);
        // Filled before the file is written, so the caller has the positions even when writing
        // fails.
        if (pages)
            *pages = painted;
    }
    return WriteFileAtomically(
        path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

} // namespace varto
