// Checking a student's file in the window: "Проверить..." shows the work as if composed, in the
// sequence box and on the staff, lists its findings and rings their notes; choosing a finding
// marks its chord; Play plays the student's chords; a file that cannot be read is said so.
#include "CheckPanel.h"
#include "DialogTemplate.h"
#include "StaffPanel.h"
#include "StaffView.h"
#include "WindowTest.h"
#include "generator/HarmonyCore.h"
#include "model/Random.h"
#include "output/MusicXml.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <set>

using namespace varto;
using varto::test::CTestDlg;

namespace {

// I - II - V - I in C major with consecutive fifths and octaves from I to II, as a notation
// program writes it: one part, soprano and alto on the treble staff, tenor and bass below.
using CFourChords = int[4][4]; // bass first, MIDI note numbers
constexpr CFourChords kStudentChords = {
    {48, 55, 64, 72}, {50, 57, 65, 74}, {43, 55, 62, 71}, {48, 55, 64, 72}};

QByteArray StudentScore(const CFourChords& chords = kStudentChords) {
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    QByteArray x = "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list>"
                   "<score-part id=\"P1\"><part-name>Choir</part-name></score-part></part-list>"
                   "<part id=\"P1\">";
    const int lines[4][3] = {{3, 1, 1}, {2, 1, 2}, {1, 2, 5}, {0, 2, 6}}; // voice, staff, number
    for (int bar = 0; bar < 2; ++bar) {
        x += "<measure number=\"" + QByteArray::number(bar + 1) + "\">";
        if (bar == 0)
            x += "<attributes><divisions>1</divisions><key><fifths>0</fifths><mode>major</mode>"
                 "</key><time><beats>2</beats><beat-type>4</beat-type></time><staves>2</staves>"
                 "</attributes>";
        for (int l = 0; l < 4; ++l) {
            if (l)
                x += "<backup><duration>2</duration></backup>";
            for (int c = bar * 2; c < bar * 2 + 2; ++c) {
                const int midi = chords[c][lines[l][0]];
                const char* name = kNames[midi % 12];
                x += "<note><pitch><step>" + QByteArray(name, 1) + "</step>" +
                     (name[1] == '#' ? "<alter>1</alter>" : "") + "<octave>" +
                     QByteArray::number(midi / 12 - 1) +
                     "</octave></pitch><duration>1</duration>"
                     "<voice>" +
                     QByteArray::number(lines[l][2]) + "</voice><staff>" +
                     QByteArray::number(lines[l][1]) + "</staff></note>";
            }
        }
        x += "</measure>";
    }
    return x + "</part></score-partwise>";
}

// A melody alone in D major, 2/4: one part, one voice, one note a beat.
QByteArray MelodyScore(const std::vector<int>& notes) {
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    QByteArray x = "<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list>"
                   "<score-part id=\"P1\"><part-name>Melody</part-name></score-part></part-list>"
                   "<part id=\"P1\">";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i % 2 == 0)
            x += "<measure number=\"" + QByteArray::number(static_cast<int>(i / 2 + 1)) + "\">";
        if (i == 0)
            x += "<attributes><divisions>1</divisions><key><fifths>2</fifths><mode>major</mode>"
                 "</key><time><beats>2</beats><beat-type>4</beat-type></time></attributes>";
        const char* name = kNames[notes[i] % 12];
        x += "<note><pitch><step>" + QByteArray(name, 1) + "</step>" +
             (name[1] == '#' ? "<alter>1</alter>" : "") + "<octave>" +
             QByteArray::number(notes[i] / 12 - 1) +
             "</octave></pitch><duration>1</duration></note>";
        if (i % 2 == 1 || i + 1 == notes.size())
            x += "</measure>";
    }
    return x + "</part></score-partwise>";
}

} // namespace

class CCheckPanelTest : public test::CWindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    CTestDlg& Open() {
        m_dlg = std::make_unique<CTestDlg>();
        m_dlg->show();
        m_dlg->SelectRoom(ERoom::Check); // the checking room
        return *m_dlg;
    }
    static CCheckPanel& Panel(const CTestDlg& dlg) {
        CCheckPanel* panel = CCheckPanel::Of(dlg);
        Q_ASSERT(panel);
        return *panel;
    }
    static const CStaffLayout& Staff(const CTestDlg& dlg) {
        return CStaffPanel::Of(dlg)->View()->Canvas()->Layout();
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    void Answer(CTestDlg& dlg, const QString& path) {
        Panel(dlg).SetFileChooser([path] { return path; });
    }

private Q_SLOTS:
    void initTestCase() {
        CWindowTest::initTestCase();
        QStandardPaths::setTestModeEnabled(true);
    }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() {
        CWindowTest::cleanup();
        m_dir.reset();
    }

    // The button and the list stand below the sequence box, above the staff, overlapping
    // nothing; the list waits for a checked work.
    void theBandBelowTheSequenceBox() {
        CTestDlg& dlg = Open();
        QPushButton* check = Panel(dlg).CheckButton();
        QListWidget* list = Panel(dlg).FindingsList();
        QCOMPARE(check->text(), QStringLiteral("Проверить..."));
        QVERIFY(!list->isEnabled());
        const QRect sequence = dlg.GetDlgItem(IDC_SEQUENCE)->geometry();
        const QRect staff = CStaffPanel::Of(dlg)->View()->geometry();
        QVERIFY(list->geometry().top() >= sequence.bottom());
        QVERIFY(staff.top() >= list->geometry().bottom());
        QVERIFY(!list->geometry().intersects(check->geometry()));
        QVERIFY(check->width() >= check->sizeHint().width());
    }

    // A student's file: shown as if composed, its findings listed, their notes ringed, the
    // chosen one's chord marked; Play plays the student's notes.
    void aStudentsWork() {
        CTestDlg& dlg = Open();
        Answer(dlg, Write(QStringLiteral("student.musicxml"), StudentScore()));
        QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList());
        QVERIFY(Panel(dlg).Result().has_value());
        QCOMPARE(dlg.Progression().size(), std::size_t{4});
        QCOMPARE(dlg.Item<QTextEdit>(IDC_SEQUENCE)->toPlainText(),
                 QStringLiteral("I - II - V - I"));
        QCOMPARE(Staff(dlg).chords.size(), std::size_t{4});
        QCOMPARE(Staff(dlg).chords[1].heads[0].note.Midi(), 50);

        QListWidget* list = Panel(dlg).FindingsList();
        QVERIFY(list->isEnabled());
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        QVERIFY2(items.contains(QStringLiteral(
                     "такт 1, доля 1 → 2, бас–тенор: параллельные квинты C3–G3 → D3–A3")),
                 qPrintable(items.join('\n')));
        QVERIFY(items.last().contains(QStringLiteral("оценка")));

        // Choosing the fifths marks the chord they come to.
        list->setCurrentRow(static_cast<int>(items.indexOf(
            QStringLiteral("такт 1, доля 1 → 2, бас–тенор: параллельные квинты C3–G3 → D3–A3"))));
        QCOMPARE(CStaffPanel::Of(dlg)->View()->Canvas()->HighlightedChord(), 1);

        // Play plays what the student wrote.
        dlg.Item<QLineEdit>(IDC_TEMPO)->setText(QStringLiteral("999"));
        QTest::mouseClick(dlg.GetDlgItem(IDC_PLAY), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsPlaying(), 10000);
        std::multiset<int> played;
        for (std::uint32_t word : m_system.Words())
            if ((word & 0xF0) == 0x90 && ((word >> 16) & 0x7F) > 0)
                played.insert(static_cast<int>((word >> 8) & 0x7F));
        QCOMPARE(played, (std::multiset<int>{48, 55, 64, 72, 50, 57, 65, 74, 43, 55, 62, 71, 48, 55,
                                             64, 72}));

        // A progression composed anew is no longer the student's.
        dlg.m_exercise.length = 4;
        dlg.UpdateData(false);
        dlg.OnOK();
        QVERIFY(!Panel(dlg).Result().has_value());
        QVERIFY(!list->isEnabled());
    }

    // A chord the checker cannot name is shown with its notes, one outside the course by its
    // name, in the sequence box as in the findings; a work composed anew shows its own.
    void chordsTheCourseDoesNotKnow() {
        CTestDlg& dlg = Open();
        constexpr CFourChords kChords = {
            {48, 55, 64, 72}, {48, 52, 56, 62}, {50, 57, 60, 66}, {43, 55, 62, 71}};
        Answer(dlg, Write(QStringLiteral("outside.musicxml"), StudentScore(kChords)));
        QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList());
        const QString nbsp(QChar(0x202F));
        QCOMPARE(dlg.Item<QTextEdit>(IDC_SEQUENCE)->toPlainText(),
                 QStringLiteral("I - ?(C3") + nbsp + QStringLiteral("E3") + nbsp +
                     QStringLiteral("G#3") + nbsp + QStringLiteral("D4) - V7/V - V"));
        // The chord the findings point at is marked over its whole name.
        const CCharRange unnamed = dlg.SymbolRangeOf(1);
        QCOMPARE(unnamed.last - unnamed.first, 15);
        // ... and so are the chords after it, when the box's text has been read back.
        dlg.UpdateData(true);
        QCOMPARE(dlg.SymbolRangeOf(2).last - dlg.SymbolRangeOf(2).first, 4);
        QCOMPARE(dlg.SymbolRangeOf(3).first, 29);

        dlg.m_exercise.length = 4;
        dlg.UpdateData(false);
        dlg.OnOK();
        dlg.OnShowClicked();
        QVERIFY(dlg.m_sequenceNames.empty());
        QVERIFY(!dlg.Item<QTextEdit>(IDC_SEQUENCE)->toPlainText().contains(QLatin1Char('?')));
    }

    // A chorale turning to a close key names the key in the sequence box where its chords
    // begin to be read there, after the pivot's meaning in the key before, and where they are
    // read in the main key again; the chord's own symbol keeps its figures.
    void aModulationNamesItsKeyInTheSequenceBox() {
        CTestDlg& dlg = Open();
        Answer(dlg, QStringLiteral(VARTO_CHORALES "/bwv323.mxl"));
        QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList());
        const QString nbsp(QChar(0x202F));
        const QString text = dlg.Item<QTextEdit>(IDC_SEQUENCE)->toPlainText();
        QVERIFY2(text.contains(QStringLiteral(" - I - IV6/5") + nbsp + QStringLiteral("=") + nbsp +
                               QStringLiteral("A") + nbsp + QStringLiteral("dur:") + nbsp +
                               QStringLiteral("II6/5 - II7 - V - I - ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("V6/5/V - fis") + nbsp + QStringLiteral("moll:") +
                               nbsp + QStringLiteral("VIIн - IV6")),
                 qPrintable(text));
    }

    // The work is judged in the style the "Строгий стиль" box composes in.
    void theStrictBoxChoosesTheStyle() {
        CTestDlg& dlg = Open();
        const QString path = Write(QStringLiteral("student.musicxml"), StudentScore());
        const auto judgedStrictly = [&] {
            Answer(dlg, path);
            QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
            return Panel(dlg).Result()->strict;
        };
        dlg.m_exercise.style = kStyleRulebook;
        dlg.UpdateData(false);
        QVERIFY(!judgedStrictly());
        dlg.m_exercise.style = kStyleStrict;
        dlg.UpdateData(false);
        QVERIFY(judgedStrictly());
    }

    // Varto's own exercise, exported and checked: nothing found, the same chords.
    void anExerciseOfVartos() {
        CTestDlg& dlg = Open();
        Srand(5);
        dlg.m_exercise.length = 12;
        dlg.m_exercise.topic = 11;
        dlg.UpdateData(false);
        dlg.OnOK();
        const std::vector<CChord> composed = dlg.Progression();
        CExportSettings settings;
        settings.meter = dlg.m_exercise.meter;
        Answer(dlg, Write(QStringLiteral("e.musicxml"),
                          QByteArray::fromStdString(BuildMusicXml(composed, settings))));
        QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList());
        QCOMPARE(Panel(dlg).FindingsList()->item(0)->text(), QStringLiteral("Ошибок не найдено"));
        QCOMPARE(dlg.Progression().size(), composed.size());
        for (std::size_t i = 0; i < composed.size(); ++i)
            for (std::int16_t v = 0; v < 4; ++v)
                QCOMPARE(dlg.Progression()[i].GetNote(v), composed[i].GetNote(v));
    }

    // "Исправления": the work corrected in its place, the changed notes coloured and named, Play
    // playing the corrected chords; unticked, the work as written again.
    void theCorrections() {
        CTestDlg& dlg = Open();
        QCheckBox* box = Panel(dlg).CorrectionsBox();
        QCOMPARE(box->text(), QStringLiteral("Исправления"));
        QVERIFY(!box->isEnabled()); // nothing checked yet
        Answer(dlg, Write(QStringLiteral("student.musicxml"), StudentScore()));
        QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
        QVERIFY(box->isEnabled());
        const std::vector<CChord> written = dlg.Progression();
        CStaffCanvas* canvas = CStaffPanel::Of(dlg)->View()->Canvas();
        QVERIFY(canvas->NoteColours().empty());

        box->click();
        QVERIFY(Panel(dlg).Mended().has_value());
        const CCheckResult& mended = Panel(dlg).Mended()->result;
        QVERIFY(mended.mark.findings < Panel(dlg).Result()->mark.findings);
        QCOMPARE(dlg.Progression().size(), written.size());
        // Exactly the changed notes are coloured, and there are some.
        const CStaffCanvas::CNoteColours& colours = canvas->NoteColours();
        QCOMPARE(colours.size(), written.size());
        int changed = 0;
        for (std::size_t i = 0; i < written.size(); ++i)
            for (std::int16_t v = 0; v < 4; ++v) {
                const bool moved = dlg.Progression()[i].GetNote(v) != written[i].GetNote(v);
                QCOMPARE(colours[i][static_cast<std::size_t>(v)].isValid(), moved);
                changed += moved;
            }
        QVERIFY(changed > 0);
        // The list names the changes first, as check --fix does, then what is left.
        QListWidget* list = Panel(dlg).FindingsList();
        const int corrections = static_cast<int>(Panel(dlg).Mended()->corrections.size());
        QVERIFY(corrections > 0);
        for (int i = 0; i < corrections; ++i)
            QVERIFY2(list->item(i)->text().startsWith(QStringLiteral("Исправление: аккорд ")),
                     qPrintable(list->item(i)->text()));
        QVERIFY(list->item(0)->text().contains(QStringLiteral(" → ")));
        QVERIFY(list->item(list->count() - 1)->text().contains(QStringLiteral("оценка")));

        // Play plays the corrected chords.
        dlg.Item<QLineEdit>(IDC_TEMPO)->setText(QStringLiteral("999"));
        QTest::mouseClick(dlg.GetDlgItem(IDC_PLAY), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsPlaying(), 10000);
        std::multiset<int> played, expected;
        for (std::uint32_t word : m_system.Words())
            if ((word & 0xF0) == 0x90 && ((word >> 16) & 0x7F) > 0)
                played.insert(static_cast<int>((word >> 8) & 0x7F));
        for (const CChord& c : dlg.Progression())
            for (std::int16_t v = 0; v < 4; ++v)
                expected.insert(c.GetNote(v));
        QCOMPARE(played, expected);
        // Show again keeps the colours.
        dlg.OnShowClicked();
        QCOMPARE(canvas->NoteColours().size(), written.size());

        box->click();
        for (std::size_t i = 0; i < written.size(); ++i)
            for (std::int16_t v = 0; v < 4; ++v)
                QCOMPARE(dlg.Progression()[i].GetNote(v), written[i].GetNote(v));
        QVERIFY(canvas->NoteColours().empty());
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("такт 1")));
    }

    // A bass exercise: the corrections never move the bass that the exercise gave, whether the
    // file says so (Varto's `given` field) or the window's own realisation of its bass was
    // exported and checked back. Unsaid, an outer voice moves only where an inner one cannot
    // mend as nearly.
    void aBassExerciseKeepsItsBass() {
        CTestDlg& dlg = Open();
        // In the strict style, where the nearest correction of I - II's fifths and octaves
        // would take II's bass to F2.
        dlg.m_exercise.style = kStyleStrict;
        dlg.UpdateData(false);
        QByteArray score = StudentScore();
        score.replace("<part-list>", "<identification><miscellaneous><miscellaneous-field "
                                     "name=\"given\">bass</miscellaneous-field></miscellaneous>"
                                     "</identification><part-list>");
        Answer(dlg, Write(QStringLiteral("bass-exercise.musicxml"), score));
        QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
        QCOMPARE(Panel(dlg).Result()->given, std::uint8_t{0x01});
        const std::vector<CChord> written = dlg.Progression();
        Panel(dlg).CorrectionsBox()->click();
        QVERIFY(!Panel(dlg).Mended()->corrections.empty());
        QVERIFY(Panel(dlg).Mended()->result.mark.findings < Panel(dlg).Result()->mark.findings);
        QCOMPARE(dlg.Progression().size(), written.size());
        int changed = 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            QCOMPARE(dlg.Progression()[i].GetNote(0), written[i].GetNote(0));
            for (std::int16_t v = 1; v < 4; ++v)
                changed += dlg.Progression()[i].GetNote(v) != written[i].GetNote(v);
        }
        QVERIFY(changed > 0);
        for (const CCorrection& c : Panel(dlg).Mended()->corrections)
            for (const CChordChange& chord : c.chords)
                for (const CNoteChange& n : chord.notes)
                    QVERIFY(n.voice != 0);
        // II's soprano is mended twice, the second time from where the first one put it.
        QListWidget* list = Panel(dlg).FindingsList();
        QCOMPARE(list->item(0)->text(),
                 QStringLiteral("Исправление: аккорд 2: тенор A3 → F3, сопрано D5 → F5"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Исправление: аккорд 2: сопрано F5 → A4"));

        // The window's exercise realised from its bass, exported and checked: the file says
        // that its bass was given. A progression composed anew says nothing.
        dlg.m_exercise.length = 8;
        dlg.UpdateData(false);
        const auto exportAndCheck = [&](const QString& name) {
            const QString path = m_dir->filePath(name);
            CStaffPanel::Of(dlg)->SetFileChooser(
                [path](const QStringList&, QString&) { return path; });
            CStaffPanel::Of(dlg)->OnExportClicked();
            Answer(dlg, path);
            QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
            return Panel(dlg).Result()->given;
        };
        Srand(5);
        dlg.OnOK();
        QCOMPARE(exportAndCheck(QStringLiteral("composed.musicxml")), std::uint8_t{0});
        QVERIFY(!Panel(dlg).Result()->givenSaid);
        dlg.OnOK();
        std::unique_ptr<QMenu> menu(dlg.CreateContextMenu());
        menu->findChild<QAction*>(QStringLiteral("solveFromBass"))->trigger();
        QVERIFY(QString::fromStdString(dlg.m_strStatus).startsWith(QStringLiteral("Решено")));
        QCOMPARE(exportAndCheck(QStringLiteral("realised.musicxml")), std::uint8_t{0x01});
    }

    // "Решить...": a file's one voice realised in the file's key, the given notes in the ink and
    // the solver's in colour; a line with no realisation says why in the status line.
    void aGivenMelodySolved() {
        CTestDlg& dlg = Open();
        QPushButton* solve = Panel(dlg).SolveButton();
        QCOMPARE(solve->text(), QStringLiteral("Решить..."));
        const std::vector<int> melody = {69, 71, 73, 74}; // A4 B4 C#5 D5
        dlg.m_exercise.style = kStyleStrict;              // which ends on the tonic
        dlg.UpdateData(false);
        Answer(dlg, Write(QStringLiteral("melody.musicxml"), MelodyScore(melody)));
        QTest::mouseClick(solve, Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList());
        QCOMPARE(dlg.m_exercise.key, 2); // D dur, as the file says
        QCOMPARE(dlg.m_exercise.mode, 0);
        QCOMPARE(dlg.Progression().size(), melody.size());
        const CStaffCanvas::CNoteColours& colours =
            CStaffPanel::Of(dlg)->View()->Canvas()->NoteColours();
        QCOMPARE(colours.size(), melody.size());
        for (std::size_t i = 0; i < melody.size(); ++i) {
            QCOMPARE(dlg.Progression()[i].GetNote(3), melody[i]);
            QVERIFY(!colours[i][3].isValid());
            for (const std::size_t v : {0u, 1u, 2u})
                QVERIFY(colours[i][v].isValid());
        }
        QVERIFY2(dlg.Item<QTextEdit>(IDC_SEQUENCE)->toPlainText().endsWith(QStringLiteral("I")),
                 qPrintable(dlg.Item<QTextEdit>(IDC_SEQUENCE)->toPlainText()));
        QVERIFY(QString::fromStdString(dlg.m_strStatus).startsWith(QStringLiteral("Решено")));

        // F natural has no chord in D dur: the place and the reason, and the work stays.
        const std::vector<CChord> before = dlg.Progression();
        Answer(dlg, Write(QStringLiteral("outside.musicxml"), MelodyScore({69, 77, 73, 74})));
        QTest::mouseClick(solve, Qt::LeftButton);
        QVERIFY2(QString::fromStdString(dlg.m_strStatus)
                     .startsWith(QStringLiteral("Решения нет: аккорд 2 (сопрано F5)")),
                 dlg.m_strStatus.c_str());
        QCOMPARE(dlg.Progression().size(), before.size());
    }

    // A file that is no score: the user is told, and nothing changes.
    void anUnreadableFile() {
        CTestDlg& dlg = Open();
        Answer(dlg, Write(QStringLiteral("notes.musicxml"), "<html>not a score</html>"));
        QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList{QStringLiteral("Невозможно прочитать файл")});
        QVERIFY(dlg.details.first().contains(QStringLiteral("notes.musicxml")));
        QVERIFY(!Panel(dlg).Result().has_value());
        // Cancelling the file dialog does nothing at all.
        Answer(dlg, QString());
        QTest::mouseClick(Panel(dlg).CheckButton(), Qt::LeftButton);
        QCOMPARE(dlg.messages.size(), 1);
    }
};

QTEST_MAIN(CCheckPanelTest)
#include "CheckPanelTest.moc"
