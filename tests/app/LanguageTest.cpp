// The window's language. In English (VARTO_TEST_LANG=en) no Russian text is left anywhere the
// user reads: labels, buttons, lists, tooltips, menus, the About box, the status line and the
// messages. In Russian (VARTO_TEST_LANG=ru) no English is left but the names the harmony course
// and the template themselves keep (voices, keys, modes, the program's name) and the names of
// instruments, devices and file formats. The degree symbols (with their marks н, м, г) are the
// same in both. Also: which locale chooses which language.
#include "Language.h"
#include "AboutBox.h"
#include "DialogTemplate.h"
#include "SolveAction.h"
#include "WindowTest.h"
#ifdef VARTO_HAVE_STAFF_VIEW
#include "StaffPanel.h"
#endif
#ifdef VARTO_HAVE_DICTATION
#include "DictationPanel.h"
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <set>

using namespace varto;
using varto::test::CTestDlg;

namespace {

bool English() {
    return qEnvironmentVariable("VARTO_TEST_LANG") == QLatin1String("en");
}

// Cyrillic letters other than the degree marks н, м, г, which stay in English too.
QString CyrillicOutsideTheMarks(const QString& text) {
    QString found;
    for (const QChar ch : text)
        if (ch.unicode() >= 0x400 && ch.unicode() <= 0x4FF && ch != QChar(0x43D) &&
            ch != QChar(0x43C) && ch != QChar(0x433))
            found += ch;
    return found;
}

// Where each text came from, for the failure message.
struct CText {
    QString where, text;
};

void AddMenu(QList<CText>& texts, const QString& where, QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts.append({where, action->text()});
        texts.append({where + QStringLiteral(" tooltip"), action->toolTip()});
        if (action->menu())
            AddMenu(texts, where, action->menu());
    }
}

// Every text of the widget and its children that a user reads, but the lists of instruments
// and devices, and the sequence box's degree symbols.
void AddWidgets(QList<CText>& texts, QWidget* top, const std::set<QWidget*>& skip) {
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        if (skip.count(w))
            continue;
        const QString name = w->objectName();
        if (w->isWindow())
            texts.append({name + QStringLiteral(" title"), w->windowTitle()});
        texts.append({name + QStringLiteral(" tooltip"), w->toolTip()});
        if (auto* label = qobject_cast<QLabel*>(w))
            texts.append({name, label->text()});
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts.append({name, button->text()});
        if (auto* group = qobject_cast<QGroupBox*>(w))
            texts.append({name, group->title()});
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts.append({name, edit->placeholderText()});
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts.append({name, combo->itemText(i)});
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i) {
                texts.append({name, tabs->tabText(i)});
                texts.append({name + QStringLiteral(" tooltip"), tabs->tabToolTip(i)});
            }
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int c = 0; c < table->columnCount(); ++c)
                if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                    texts.append({name + QStringLiteral(" header"), item->text()});
            for (int r = 0; r < table->rowCount(); ++r)
                if (QTableWidgetItem* item = table->verticalHeaderItem(r))
                    texts.append({name + QStringLiteral(" header"), item->text()});
        }
    }
}

// The Latin words that a Russian window keeps.
const QStringList kKeptInRussian = {
    // the voices' labels, the program, the system menu's item
    QStringLiteral("Soprano"), QStringLiteral("Alto"), QStringLiteral("Tenor"),
    QStringLiteral("Basso"), QStringLiteral("Varto"), QStringLiteral("About"),
    QStringLiteral("OK"),   // the About box's button, as the template has it
    QStringLiteral("MIDI"), // the keyboard input's label
    // keys and modes as the course names them
    QStringLiteral("Cis"), QStringLiteral("Des"), QStringLiteral("Dis"), QStringLiteral("Es"),
    QStringLiteral("Fis"), QStringLiteral("Ges"), QStringLiteral("Gis"), QStringLiteral("As"),
    QStringLiteral("Ais"), QStringLiteral("dis"), QStringLiteral("es"), QStringLiteral("dur"),
    QStringLiteral("moll"),
    // formats, libraries, packages, variables and keys of the keyboard
    QStringLiteral("MIDI"), QStringLiteral("MusicXML"), QStringLiteral("CSV"),
    QStringLiteral("General"), QStringLiteral("FluidSynth"), QStringLiteral("Qt"),
    QStringLiteral("VARTO_AUDIO_DRIVER"), QStringLiteral("VARTO_SOUNDFONT"),
    QStringLiteral("pulseaudio"), QStringLiteral("pipewire"), QStringLiteral("jack"),
    QStringLiteral("alsa"), QStringLiteral("fluid-soundfont-gm"), QStringLiteral("Ctrl"),
    QStringLiteral("F1"), QStringLiteral("Shift"), QStringLiteral("Return"), QStringLiteral("Tab")};

QStringList Wrong(const QList<CText>& texts) {
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z][A-Za-z0-9_-]+"));
    QStringList wrong;
    for (const CText& t : texts) {
        if (English()) {
            // The degree symbols' marks are the same in both languages.
            static const QRegularExpression mark(
                QStringLiteral("(?<![\\x{0400}-\\x{04FF}])[нмг](?![\\x{0400}-\\x{04FF}])"));
            if (QString(t.text).remove(mark).contains(cyrillic))
                wrong << t.where + QStringLiteral(": ") + t.text;
            continue;
        }
        QString text = t.text;
        text.remove(QLatin1Char('&'));
        auto words = latinWord.globalMatch(text);
        while (words.hasNext()) {
            const QString word = words.next().captured();
            // Roman numerals name the degrees in both languages, with their figures.
            static const QRegularExpression roman(QStringLiteral("^[IVX]+[0-9]*$"));
            if (!kKeptInRussian.contains(word) && !roman.match(word).hasMatch())
                wrong << t.where + QStringLiteral(": ") + t.text + QStringLiteral(" [") + word +
                             QLatin1Char(']');
        }
    }
    return wrong;
}

} // namespace

class CLanguageTest : public test::CWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void localeChoosesTheLanguage_data() {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("russian");
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << "" << true;
        QTest::newRow("C") << ""
                           << ""
                           << "C" << true;
        QTest::newRow("C.UTF-8") << ""
                                 << ""
                                 << "C.UTF-8" << true;
        QTest::newRow("POSIX") << "POSIX"
                               << ""
                               << "" << true;
        QTest::newRow("Russian") << ""
                                 << ""
                                 << "ru_RU.UTF-8" << true;
        QTest::newRow("Russian in Ukraine") << ""
                                            << ""
                                            << "ru_UA.UTF-8" << true;
        QTest::newRow("English") << ""
                                 << ""
                                 << "en_US.UTF-8" << false;
        QTest::newRow("German") << ""
                                << ""
                                << "de_DE.UTF-8@euro" << false;
        QTest::newRow("Ukrainian") << ""
                                   << ""
                                   << "uk_UA.UTF-8" << false;
        QTest::newRow("LC_ALL first") << "de_DE.UTF-8"
                                      << "ru_RU.UTF-8"
                                      << "ru_RU.UTF-8" << false;
        QTest::newRow("LC_MESSAGES before LANG") << ""
                                                 << "ru_RU.UTF-8"
                                                 << "en_GB.UTF-8" << true;
        QTest::newRow("messages in C") << ""
                                       << "C"
                                       << "en_GB.UTF-8" << true;
    }
    void localeChoosesTheLanguage() {
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(bool, russian);
        QCOMPARE(LanguageForLocale(lcAll, lcMessages, lang) == ELanguage::Russian, russian);
        // The command line's rule, for what it writes into files and onto paper, is the same.
        QCOMPARE(LanguageOfLocale(lcAll.toUtf8().constData(), lcMessages.toUtf8().constData(),
                                  lang.toUtf8().constData()) == ELanguage::Russian,
                 russian);
    }

    void theOptionNamesTheLanguage() {
        QCOMPARE(ParseLanguage(QStringLiteral("ru")), std::optional(ELanguage::Russian));
        QCOMPARE(ParseLanguage(QStringLiteral("en")), std::optional(ELanguage::English));
        for (const char* other : {"", "EN", "de", "english"})
            QVERIFY(!ParseLanguage(QString::fromLatin1(other)));
    }

    // Qt's own dialogs and buttons speak the window's language.
    void qtsOwnTextsFollow() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 English() ? QStringLiteral("Cancel") : QStringLiteral("Отмена"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"),
                 English() ? QStringLiteral("File &name:") : QStringLiteral("&Имя файла:"));
    }

#ifdef VARTO_HAVE_STAFF_VIEW
    // What the window writes into a file or onto paper is in its language: the printed page
    // (read back with pdftotext) and the MusicXML export.
    void printoutAndExportFollowTheLanguage() {
        QTemporaryDir dir;
        CTestDlg dlg;
        dlg.show();
        dlg.Item<QComboBox>(IDC_TOPIC)->setCurrentIndex(6); // harmonic major: the mark г
        dlg.OnOK();
        dlg.OnShowClicked();
        CStaffPanel& staff = *CStaffPanel::Of(dlg);
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        staff.SetPrinterChooser([&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        staff.OnPrintClicked();
        const QString xml = dir.filePath(QStringLiteral("exported.musicxml"));
        staff.SetFileChooser([&](const QStringList&, QString&) { return xml; });
        staff.OnExportClicked();
        QFile exported(xml);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString score = QString::fromUtf8(exported.readAll());
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        if (!text.waitForFinished(60000) || text.exitCode() != 0)
            QSKIP("pdftotext is not installed (poppler-utils)");
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        if (English()) {
            QVERIFY2(CyrillicOutsideTheMarks(printed).isEmpty(), qPrintable(printed));
            QVERIFY2(CyrillicOutsideTheMarks(score).isEmpty(),
                     qPrintable(CyrillicOutsideTheMarks(score)));
            QVERIFY(printed.contains(QStringLiteral("7 - Harmonic major")));
            QVERIFY(printed.contains(QStringLiteral("Page 1 of 1")));
            QVERIFY(score.contains(QStringLiteral("<part-name>Choir</part-name>")));
        } else {
            QVERIFY(printed.contains(QStringLiteral("7 - Гармонический мажор")));
            QVERIFY(printed.contains(QStringLiteral("Страница 1 из 1")));
            QVERIFY(score.contains(QStringLiteral("<part-name>Хор</part-name>")));
        }
    }
#endif

    // The solver's reason for no realisation, in the status line, is in the window's language.
    void theSolversReasonIsInTheLanguage() {
        CTestDlg dlg;
        dlg.show();
        dlg.m_exercise.key = 0;
        dlg.m_exercise.mode = 0;
        QVERIFY(!SolveGivenLine(dlg, 3, {76, 78, 74, 72})); // F#5 in C dur
        const QString status = QString::fromStdString(dlg.m_strStatus);
        QVERIFY2(status.startsWith(English()
                                       ? QStringLiteral("No realisation: chord 2 (soprano F#5)")
                                       : QStringLiteral("Решения нет: аккорд 2 (сопрано F#5)")),
                 qPrintable(status));
    }

    void everyTextIsInTheLanguage() {
        CTestDlg dlg;
        dlg.show();
        QList<CText> texts;

        // The messages: nothing to play, a length that is no number, a device that fails.
        QTest::mouseClick(dlg.GetDlgItem(IDC_PLAY), Qt::LeftButton);
        dlg.Item<QLineEdit>(IDC_LENGTH)->setText(QStringLiteral("x"));
        dlg.UpdateData(true);
        dlg.Item<QLineEdit>(IDC_LENGTH)->setText(QStringLiteral("4"));
        dlg.SetProgression({test::MakeChord(0, 3, 0, {48, 55, 64, 72})});
        m_system.failOpen = true;
        m_system.failReason = "no audio output can be opened (audio drivers tried: alsa)";
        QTest::mouseClick(dlg.GetDlgItem(IDC_PLAY), Qt::LeftButton);
        m_system.Clear();
        QCOMPARE(dlg.messages.size(), 3);
        for (const QString& message : dlg.messages)
            texts.append({QStringLiteral("message"), message});
        for (const QString& advice : dlg.advices)
            texts.append({QStringLiteral("advice"), advice});

        // The status line when ready, and as it counts.
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(),
                 English() ? QStringLiteral("Ready") : QStringLiteral("Готовность"));
        dlg.OnOK();
        QCOMPARE(dlg.Item<QLabel>(IDC_STATUS)->text(),
                 English() ? QStringLiteral("Ready") : QStringLiteral("Готовность"));
        dlg.OnTimer(1);
        texts.append({QStringLiteral("status generating"), dlg.Item<QLabel>(IDC_STATUS)->text()});
        dlg.OnTimer(2);
        texts.append({QStringLiteral("status playing"), dlg.Item<QLabel>(IDC_STATUS)->text()});
        dlg.OnShowClicked();

        const std::set<QWidget*> skip = {
            dlg.GetDlgItem(IDC_SEQUENCE),        dlg.GetDlgItem(IDC_DEVICE),
            dlg.GetDlgItem(IDC_SOPRANO_PROGRAM), dlg.GetDlgItem(IDC_ALTO_PROGRAM),
            dlg.GetDlgItem(IDC_TENOR_PROGRAM),   dlg.GetDlgItem(IDC_BASS_PROGRAM)};
        AddWidgets(texts, &dlg, skip);
        QMenu* menu = dlg.CreateContextMenu();
        AddMenu(texts, QStringLiteral("context menu"), menu);
        delete menu;
#ifdef VARTO_HAVE_STAFF_VIEW
        QMenu* staffMenu = CStaffPanel::Of(dlg)->CreateContextMenu();
        AddMenu(texts, QStringLiteral("staff menu"), staffMenu);
        delete staffMenu;
#endif
#ifdef VARTO_HAVE_DICTATION
        // The windows the main window opens: the statistics.
        if (CDictationPanel* panel = CDictationPanel::Of(dlg); panel && panel->StatisticsButton()) {
            QTest::mouseClick(panel->StatisticsButton(), Qt::LeftButton);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window != &dlg && window->isVisible() && qobject_cast<QDialog*>(window))
                    AddWidgets(texts, window, {});
        }
#endif
        CAboutBox about(&dlg);
        about.show();
        AddWidgets(texts, &about, {});

        QVERIFY(texts.size() > 60);
        const QStringList wrong = Wrong(texts);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // Spot checks that the language is the one asked for.
        const QString ready = dlg.Item<QLabel>(IDC_STATUS)->text();
        QCOMPARE(ready, English() ? QStringLiteral("Playing (2 s elapsed)")
                                  : QStringLiteral("Проигрывание (прошло 2 сек.)"));
    }
};

int main(int argc, char** argv) {
    // The exercise history of the dictation, away from the user's.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QApplication app(argc, argv);
    const bool loaded = InstallLanguage(app, English() ? ELanguage::English : ELanguage::Russian);
    if (!loaded) {
        std::fputs("the translations cannot be loaded\n", stderr);
        return 1;
    }
    CLanguageTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "LanguageTest.moc"
