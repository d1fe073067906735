// The staff below the sequence box and the export button, driven through the window: the staff
// is shown and hidden with the sequence box, follows a playback chord by chord, and the button
// writes the progression as the user chose, or says why it cannot.
#include "StaffPanel.h"
#include "DialogTemplate.h"
#include "StaffView.h"
#include "WindowTest.h"
#include "generator/TopicRules.h"
#include "model/Random.h"
#include "output/MidiFile.h"
#include "output/Notation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

using namespace varto;
using varto::test::CTestDlg;
using varto::test::MakeChord;

namespace {

void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// I - IV6 - V7 - I in C major, `times` over.
std::vector<CChord> Cadences(int times) {
    std::vector<CChord> chords;
    for (int i = 0; i < times; ++i) {
        chords.push_back(MakeChord(0, 3, 0, {48, 55, 64, 72}));
        chords.push_back(MakeChord(3, 3, 1, {45, 53, 65, 72}));
        chords.push_back(MakeChord(4, 4, 0, {43, 53, 59, 67}));
        chords.push_back(MakeChord(0, 3, 0, {48, 55, 64, 72}));
    }
    return chords;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint32_t BigEndian(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// A Standard MIDI File's chunks: a header of type 1, then `tracks` track chunks that end where
// the file ends. Returns the number of tracks, or -1 when the file is not such a file.
int MidiTracks(const QByteArray& file) {
    if (!file.startsWith("MThd") || file.size() < 14 || BigEndian(file, 4, 4) != 6 ||
        BigEndian(file, 8, 2) != 1)
        return -1;
    const int tracks = static_cast<int>(BigEndian(file, 10, 2));
    qsizetype at = 14;
    for (int i = 0; i < tracks; ++i) {
        if (at + 8 > file.size() || file.mid(at, 4) != "MTrk")
            return -1;
        at += 8 + BigEndian(file, at + 4, 4);
    }
    return at == file.size() ? tracks : -1;
}

// What a MusicXML score says of itself.
struct CScoreSummary {
    bool wellFormed = false;
    QString root, title, subtitle;
    int fifths = 99, beats = 0;
    int pitchedNotes = 0;
};

CScoreSummary Summarize(const QByteArray& file) {
    CScoreSummary s;
    QXmlStreamReader xml(file);
    bool inNote = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            if (xml.isEndElement() && xml.name() == QLatin1String("note"))
                inNote = false;
            continue;
        }
        const auto name = xml.name();
        if (s.root.isEmpty())
            s.root = name.toString();
        if (name == QLatin1String("note"))
            inNote = true;
        else if (inNote && name == QLatin1String("pitch"))
            ++s.pitchedNotes;
        else if (name == QLatin1String("work-title"))
            s.title = xml.readElementText();
        else if (name == QLatin1String("work-number"))
            s.subtitle = xml.readElementText();
        else if (name == QLatin1String("fifths") && s.fifths == 99)
            s.fifths = xml.readElementText().toInt();
        else if (name == QLatin1String("beats") && s.beats == 0)
            s.beats = xml.readElementText().toInt();
    }
    s.wellFormed = !xml.hasError();
    return s;
}

} // namespace

class CStaffPanelTest : public test::CWindowTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    static CStaffPanel& Panel(const CTestDlg& dlg) {
        CStaffPanel* panel = CStaffPanel::Of(dlg);
        Q_ASSERT(panel);
        return *panel;
    }
    static const CStaffLayout& Staff(const CTestDlg& dlg) {
        return Panel(dlg).View()->Canvas()->Layout();
    }
    static void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    // The file dialog answers `name` in the test's folder (empty: cancelled) with `filter`
    // (empty: the one it was offered to preselect).
    int m_fileDialogs = 0;
    QStringList m_offeredFilters;
    void AnswerFileDialog(CTestDlg& dlg, const QString& name, const QString& filter) {
        const QString path = name.isEmpty() ? QString() : m_dir->filePath(name);
        Panel(dlg).SetFileChooser(
            [this, path, filter](const QStringList& filters, QString& chosen) {
                ++m_fileDialogs;
                m_offeredFilters = filters;
                if (!filter.isEmpty())
                    chosen = filter;
                return path;
            });
    }

    // Every voice of every chord stands on the staff as the note it sounds.
    static void CompareStaffWith(const std::vector<CChord>& chords, const CStaffLayout& staff) {
        QCOMPARE(staff.chords.size(), chords.size());
        for (std::size_t i = 0; i < chords.size(); ++i)
            for (int v = 0; v < 4; ++v) {
                const CStaffLayout::CHead& head =
                    staff.chords[i].heads[static_cast<std::size_t>(v)];
                QVERIFY2(head.present,
                         qPrintable(QStringLiteral("chord %1 voice %2").arg(i).arg(v)));
                QCOMPARE(head.note.Midi(), chords[i].GetNote(static_cast<std::int16_t>(v)));
            }
    }

private Q_SLOTS:
    void initTestCase() {
        CWindowTest::initTestCase();
        QStandardPaths::setTestModeEnabled(true); // where the file dialog keeps its state
    }
    void init() {
        m_fileDialogs = 0;
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() {
        CWindowTest::cleanup();
        m_dir.reset();
    }

    // The staff takes a band of its own below the sequence box; the row of Show and Hide holds
    // the export button too, every text whole, and nothing overlaps.
    void theBandAndTheRowOfButtons() {
        CTestDlg& dlg = Open();
        CStaffView* view = Panel(dlg).View();
        QPushButton* exportButton = Panel(dlg).ExportButton();
        QWidget* sequence = dlg.GetDlgItem(IDC_SEQUENCE);
        QWidget* show = dlg.GetDlgItem(IDC_SHOW);
        QWidget* hide = dlg.GetDlgItem(IDC_HIDE);
        QWidget* about = dlg.GetDlgItem(IDC_ABOUT);

        QCOMPARE(exportButton->text(), QStringLiteral("Экспорт..."));
        QVERIFY(view->isVisible());
        QVERIFY(view->geometry().top() > sequence->geometry().bottom());
        QVERIFY(view->geometry().bottom() < show->geometry().top());
        QCOMPARE(view->geometry().left(), sequence->geometry().left());
        QCOMPARE(view->geometry().right(), sequence->geometry().right());
        QCOMPARE(view->height(), view->sizeHint().height());
        // Above the staff the template's layout is as it was.
        QCOMPARE(sequence->geometry(), dlg.MapDialogRect(5, 135, 505, 60));

        for (QWidget* button : {show, hide, static_cast<QWidget*>(exportButton)}) {
            const QByteArray text = qobject_cast<QPushButton*>(button)->text().toUtf8();
            QCOMPARE(button->y(), show->y());
            QVERIFY2(button->sizeHint().width() <= button->width(), text.constData());
            QVERIFY2(dlg.rect().contains(button->geometry()), text.constData());
        }
        QVERIFY(show->geometry().right() < hide->geometry().left());
        QVERIFY(hide->geometry().right() < exportButton->geometry().left());
        QCOMPARE(exportButton->geometry().right(), about->geometry().right());
        QVERIFY(about->geometry().top() > show->geometry().bottom());
        QVERIFY(dlg.rect().contains(about->geometry()));
    }

    // Empty after Generate, the progression after Show, empty again after Hide and after the
    // next Generate; the meter is the one the progression was composed in. Export stays
    // available during a generation, like Show and Hide.
    void theStaffFollowsTheSequenceBox() {
        CTestDlg& dlg = Open();
        Srand(31);
        Retype(dlg.Item<QLineEdit>(IDC_LENGTH), QStringLiteral("9"));
        dlg.Item<QComboBox>(IDC_METER)->setCurrentIndex(1); // 3/4
        bool exportEnabledWhileComposing = false;
        auto pump = dlg.Composer().m_onDraw;
        dlg.Composer().m_onDraw = [&] {
            exportEnabledWhileComposing = Panel(dlg).ExportButton()->isEnabled();
            pump();
        };
        Click(dlg.GetDlgItem(IDOK));
        QVERIFY(exportEnabledWhileComposing);
        QCOMPARE(dlg.Progression().size(), std::size_t{9});
        QVERIFY(Staff(dlg).chords.empty());
        QVERIFY(!Staff(dlg).hasKey);

        // The list shows 2/4 now, and a control's change has read it in; the staff keeps the
        // meter of the composition.
        dlg.Item<QComboBox>(IDC_METER)->setCurrentIndex(0);
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("40"));
        QCOMPARE(dlg.m_exercise.meter, 0);
        Click(dlg.GetDlgItem(IDC_SHOW));
        CompareStaffWith(dlg.Progression(), Staff(dlg));
        QCOMPARE(Staff(dlg).beats, 3);
        QCOMPARE(Staff(dlg).barLines.size(), std::size_t{2}); // 3 + 3 + 3

        Click(dlg.GetDlgItem(IDC_HIDE));
        QVERIFY(Staff(dlg).chords.empty());

        Click(dlg.GetDlgItem(IDC_SHOW));
        QCOMPARE(Staff(dlg).chords.size(), std::size_t{9});
        dlg.Composer().m_onDraw = pump;
        Click(dlg.GetDlgItem(IDOK));
        QVERIFY(Staff(dlg).chords.empty());
        Click(dlg.GetDlgItem(IDC_SHOW));
        CompareStaffWith(dlg.Progression(), Staff(dlg));
        QCOMPARE(Staff(dlg).beats, 2);
    }

    // During Play each chord is highlighted as it sounds, scrolled into view when the
    // progression is longer than the window; Export is disabled meanwhile; at the end, or at
    // Stop, the highlight goes.
    void playHighlightsEachChordInTurn_data() {
        QTest::addColumn<int>("stopAt");
        QTest::newRow("played to the end") << -1;
        QTest::newRow("stopped") << 5;
    }
    void playHighlightsEachChordInTurn() {
        QFETCH(int, stopAt);
        CTestDlg& dlg = Open();
        dlg.SetProgression(Cadences(6)); // wider than the window
        Click(dlg.GetDlgItem(IDC_SHOW));
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("999")); // 60 ms a chord
        CStaffView* view = Panel(dlg).View();
        QVERIFY(view->horizontalScrollBar()->maximum() > 0);

        std::vector<int> highlighted;
        QStringList wrong;
        connect(&dlg, &CMainDlg::chordSounding, this, [&](int index) {
            if (index < 0)
                return;
            const int shown = view->Canvas()->HighlightedChord();
            highlighted.push_back(shown);
            const QRect column =
                Staff(dlg).chords[static_cast<std::size_t>(index)].rect.toAlignedRect();
            const QRect visible(-view->Canvas()->pos(), view->viewport()->size());
            if (!visible.contains(column.center()))
                wrong << QStringLiteral("chord %1 out of view").arg(index);
            if (Panel(dlg).ExportButton()->isEnabled())
                wrong << QStringLiteral("export enabled at chord %1").arg(index);
            if (Panel(dlg).PrintButton()->isEnabled())
                wrong << QStringLiteral("print enabled at chord %1").arg(index);
            if (index == stopAt)
                Click(dlg.GetDlgItem(IDC_STOP));
        });
        Click(dlg.GetDlgItem(IDC_PLAY));

        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(", "))));
        const int count = stopAt < 0 ? static_cast<int>(dlg.Progression().size()) : stopAt + 1;
        std::vector<int> expected(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            expected[static_cast<std::size_t>(i)] = i;
        QCOMPARE(highlighted, expected);
        QCOMPARE(view->Canvas()->HighlightedChord(), -1);
        QVERIFY(Panel(dlg).ExportButton()->isEnabled());
        QVERIFY(Panel(dlg).PrintButton()->isEnabled());
        QCOMPARE(Staff(dlg).chords.size(), dlg.Progression().size());
    }

    // The file is written in the format its suffix names, or else in the chosen filter's, which
    // then adds its suffix.
    void exportWritesTheChosenFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("midi");
        const QString midi = QStringLiteral("MIDI (*.mid *.midi)");
        const QString xml = QStringLiteral("MusicXML (*.musicxml *.xml)");
        QTest::newRow("a.mid") << "a.mid" << midi << "a.mid" << true;
        QTest::newRow("MIDI filter adds .mid") << "b" << midi << "b.mid" << true;
        QTest::newRow("MusicXML filter adds .musicxml") << "c" << xml << "c.musicxml" << false;
        QTest::newRow("suffix over filter: .xml") << "d.xml" << midi << "d.xml" << false;
        QTest::newRow("suffix over filter: .MIDI") << "E.MIDI" << xml << "E.MIDI" << true;
        QTest::newRow("unknown suffix") << "f.txt" << xml << "f.txt.musicxml" << false;
    }
    void exportWritesTheChosenFormat() {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(bool, midi);
        CTestDlg& dlg = Open();
        dlg.SetProgression(Cadences(2));
        AnswerFileDialog(dlg, name, filter);
        Click(Panel(dlg).ExportButton());

        QCOMPARE(m_fileDialogs, 1);
        QCOMPARE(m_offeredFilters, (QStringList{QStringLiteral("MIDI (*.mid *.midi)"),
                                                QStringLiteral("MusicXML (*.musicxml *.xml)")}));
        QCOMPARE(dlg.messages, QStringList());
        const QByteArray file = ReadAll(m_dir->filePath(written));
        QVERIFY(!file.isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        if (midi) {
            QCOMPARE(MidiTracks(file), 5);
        } else {
            QVERIFY(file.startsWith("<?xml"));
            const CScoreSummary score = Summarize(file);
            QVERIFY(score.wellFormed);
            QCOMPARE(score.root, QStringLiteral("score-partwise"));
            QCOMPARE(score.pitchedNotes, 4 * 8);
        }
    }

    // The file dialog itself: it offers both filters, and the one the user picks there gives a
    // bare name its suffix (so that the dialog asks before replacing the file that is written).
    void theFileDialog() {
        CTestDlg& dlg = Open();
        dlg.SetProgression(Cadences(1));
        const QString bare = m_dir->filePath(QStringLiteral("w"));
        QStringList offered;
        QTimer::singleShot(0, this, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files)
                return;
            offered = files->nameFilters();
            // The user picks the second filter from the list.
            if (auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                QTest::keyClick(types, Qt::Key_Down);
            files->selectFile(bare);
            static_cast<QDialog*>(files)->accept(); // the Save button
        });
        Click(Panel(dlg).ExportButton());
        QCOMPARE(offered, CStaffPanel::Filters());
        QVERIFY(Summarize(ReadAll(bare + QStringLiteral(".musicxml"))).wellFormed);
        QCOMPARE(dlg.messages, QStringList());
    }

    // The file carries the playback settings as the controls show them, and the topic, key and
    // meter the progression was composed in, even when the lists show others by now.
    void exportTakesTheWindowsSettings() {
        CTestDlg& dlg = Open();
        Srand(5);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(3);
        dlg.Item<QComboBox>(IDC_KEY)->setCurrentIndex(2); // D
        dlg.Item<QComboBox>(IDC_MODE)->setCurrentIndex(0);
        dlg.Item<QComboBox>(IDC_METER)->setCurrentIndex(1);
        Retype(dlg.Item<QLineEdit>(IDC_LENGTH), QStringLiteral("5"));
        Click(dlg.GetDlgItem(IDOK));
        QCOMPARE(dlg.Progression().size(), std::size_t{5});

        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(0);
        dlg.Item<QComboBox>(IDC_KEY)->setCurrentIndex(0);
        dlg.Item<QComboBox>(IDC_METER)->setCurrentIndex(0);
        dlg.Item<QComboBox>(IDC_SOPRANO_PROGRAM)->setCurrentIndex(40);
        dlg.Item<QComboBox>(IDC_ALTO_PROGRAM)->setCurrentIndex(41);
        dlg.Item<QComboBox>(IDC_TENOR_PROGRAM)->setCurrentIndex(42);
        dlg.Item<QComboBox>(IDC_BASS_PROGRAM)->setCurrentIndex(43);
        Retype(dlg.Item<QLineEdit>(IDC_TEMPO), QStringLiteral("50"));

        AnswerFileDialog(dlg, QStringLiteral("x.musicxml"), QString());
        Click(Panel(dlg).ExportButton());
        // The status line says where the file went.
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(),
                 QStringLiteral("Сохранено: ") +
                     QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("x.musicxml"))));
        const CScoreSummary score =
            Summarize(ReadAll(m_dir->filePath(QStringLiteral("x.musicxml"))));
        QVERIFY(score.title.contains(QString::fromUtf8(kTopicNames[3])));
        QCOMPARE(score.fifths, 2);
        QCOMPARE(score.beats, 3);
        QCOMPARE(score.pitchedNotes, 4 * 5);

        AnswerFileDialog(dlg, QStringLiteral("x.mid"), QString());
        Click(Panel(dlg).ExportButton());
        const QByteArray midi = ReadAll(m_dir->filePath(QStringLiteral("x.mid")));
        QCOMPARE(MidiTracks(midi), 5);
        const std::uint32_t micros = MidiTimingForTempo(50).microsPerQuarter;
        const char tempo[] = {'\xFF',
                              '\x51',
                              '\x03',
                              static_cast<char>(micros >> 16),
                              static_cast<char>(micros >> 8 & 0xFF),
                              static_cast<char>(micros & 0xFF)};
        QVERIFY(midi.contains(QByteArray(tempo, sizeof tempo)));
        for (int channel = 0; channel < 4; ++channel) {
            const char change[] = {static_cast<char>(0xC0 | channel),
                                   static_cast<char>(43 - channel)};
            QVERIFY2(midi.contains(QByteArray(change, 2)), qPrintable(QString::number(channel)));
        }
        QCOMPARE(dlg.messages, QStringList());
    }

    // The keys of six sharps or flats are written as the staff's context menu chooses, on the
    // staff at once and in the exported file; the choice is told to whoever keeps settings.
    void contextMenuChoosesTheSpellingOfSixAccidentals() {
        CTestDlg& dlg = Open();
        Srand(8);
        dlg.Item<QComboBox>(IDC_KEY)->setCurrentIndex(6); // Fis (Ges)
        dlg.Item<QComboBox>(IDC_MODE)->setCurrentIndex(0);
        Retype(dlg.Item<QLineEdit>(IDC_LENGTH), QStringLiteral("6"));
        Click(dlg.GetDlgItem(IDOK));
        Click(dlg.GetDlgItem(IDC_SHOW));
        QCOMPARE(Staff(dlg).fifths, 6);

        int told = 0;
        connect(&Panel(dlg), &CStaffPanel::keyChoiceChanged, this, [&told] { ++told; });
        std::unique_ptr<QMenu> menu(Panel(dlg).CreateContextMenu());
        const QList<QAction*> actions = menu->actions();
        QStringList texts;
        for (const QAction* a : actions)
            if (!a->isSeparator())
                texts << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(texts, (QStringList{QStringLiteral("Fis dur (6 диезов) *"),
                                     QStringLiteral("Ges dur (6 бемолей)"),
                                     QStringLiteral("dis moll (6 диезов)"),
                                     QStringLiteral("es moll (6 бемолей) *")}));
        actions[1]->trigger(); // Ges dur
        QCOMPARE(told, 1);
        QCOMPARE(Panel(dlg).KeyChoice(), (CKeyChoice{.gesDur = true, .disMoll = false}));
        QCOMPARE(Staff(dlg).fifths, -6);
        QCOMPARE(Staff(dlg).chords.size(), std::size_t{6});

        AnswerFileDialog(dlg, QStringLiteral("ges.musicxml"), QString());
        Click(Panel(dlg).ExportButton());
        const CScoreSummary score =
            Summarize(ReadAll(m_dir->filePath(QStringLiteral("ges.musicxml"))));
        QCOMPARE(score.fifths, -6);
        QVERIFY2(score.subtitle.startsWith(QStringLiteral("Ges dur")), qPrintable(score.subtitle));

        Panel(dlg).SetKeyChoice({.gesDur = true, .disMoll = false}); // unchanged: not told again
        QCOMPARE(told, 1);
        Click(dlg.GetDlgItem(IDC_HIDE));
        Panel(dlg).SetKeyChoice({}); // a hidden staff stays empty
        QVERIFY(!Staff(dlg).hasKey);
        QCOMPARE(told, 2);
    }

    // "Печать..." prints the progression as the staff shows it, here through the print
    // dialog's "print to file": a PDF page with the topic, the key and every symbol. Without a
    // progression it says so and asks nothing; a cancelled dialog prints nothing.
    void printPutsTheShownProgressionOnAPage() {
        CTestDlg& dlg = Open();
        int asked = 0;
        QString file = m_dir->filePath(QStringLiteral("printed.pdf"));
        bool accept = true;
        Panel(dlg).SetPrinterChooser([&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            return accept;
        });
        Click(Panel(dlg).PrintButton());
        QCOMPARE(dlg.messages,
                 QStringList{QStringLiteral("Последовательность аккордов не генерирована")});
        QCOMPARE(asked, 0);

        dlg.messages.clear();
        Srand(12);
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(4);
        dlg.Item<QComboBox>(IDC_KEY)->setCurrentIndex(3); // Dis (Es)
        dlg.Item<QComboBox>(IDC_MODE)->setCurrentIndex(1);
        Click(dlg.GetDlgItem(IDOK));
        Click(Panel(dlg).PrintButton());
        QCOMPARE(asked, 1);
        QCOMPARE(dlg.messages, QStringList());
        const QByteArray pdf = ReadAll(file);
        QVERIFY(pdf.startsWith("%PDF"));
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-raw"), file, QStringLiteral("-")});
        if (!text.waitForFinished(60000) || text.exitCode() != 0)
            QSKIP("pdftotext is not installed (poppler-utils)");
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QString::fromUtf8(kTopicNames[4])), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("es moll, 2/4")), qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("seed")));
        QString symbols;
        for (const CChord& c : dlg.Progression())
            symbols += QString::fromStdString(ChordSymbol(c).Text()).remove(QLatin1Char('/'));
        QVERIFY2(
            QString(printed).remove(QRegularExpression(QStringLiteral("\\s"))).contains(symbols),
            qPrintable(printed));

        accept = false;
        file = m_dir->filePath(QStringLiteral("never.pdf"));
        Click(Panel(dlg).PrintButton());
        QCOMPARE(asked, 2);
        QVERIFY(!QFile::exists(file));
    }

    // Nothing to export: Play's message, and no file dialog. Cancelling the dialog writes
    // nothing and says nothing. A file that cannot be written: a box with the reason.
    void exportWithoutAProgressionOrAFile() {
        CTestDlg& dlg = Open();
        AnswerFileDialog(dlg, QStringLiteral("never.mid"), QString());
        Click(Panel(dlg).ExportButton());
        QCOMPARE(dlg.messages,
                 QStringList{QStringLiteral("Последовательность аккордов не генерирована")});
        QCOMPARE(m_fileDialogs, 0);

        dlg.messages.clear();
        dlg.SetProgression(Cadences(1));
        AnswerFileDialog(dlg, QString(), QString());
        Click(Panel(dlg).ExportButton());
        QCOMPARE(m_fileDialogs, 1);
        QCOMPARE(dlg.messages, QStringList());

        AnswerFileDialog(dlg, QStringLiteral("no-such-folder/y.musicxml"), QString());
        Click(Panel(dlg).ExportButton());
        QCOMPARE(dlg.messages, QStringList{QStringLiteral("Невозможно записать файл")});
        // The reason names what is wrong.
        QVERIFY2(dlg.details.back().contains(QStringLiteral("no-such-folder")),
                 qPrintable(dlg.details.back()));
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }
};

QTEST_MAIN(CStaffPanelTest)
#include "StaffPanelTest.moc"
