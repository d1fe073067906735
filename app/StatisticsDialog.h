// The statistics of the dictation history: the totals of today, the last seven days and all
// time; the accuracy per topic, day by day, as a chart; the confusion table of what was heard
// for what; and the export of every stored result as CSV.
#pragma once

#include <QColor>
#include <QDialog>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QTableWidget;

namespace varto {

class CHistory;
struct CDaySums;

// The chart's legend: each topic's number beside a square of its line's colour, the entries in
// rows under one another when the width runs out, each row centred; the topic's full name is
// the entry's tip. A plain widget laid over the foot of the chart rather than the chart's own
// legend, whose entries are graphics items with a text document each: for twelve topics that
// legend cost more to lay out and paint than the lines themselves.
class CTopicLegend final : public QWidget {
public:
    struct CEntry {
        QString text;
        QColor colour;
        QString tip;
    };
    explicit CTopicLegend(QWidget* parent);
    void SetEntries(std::vector<CEntry> entries);
    const std::vector<CEntry>& Entries() const { return m_entries; }
    // Where each entry is drawn at the widget's present width.
    std::vector<QRect> EntryRects() const { return Place(width()); }
    // The height the entries take at a width.
    int HeightFor(int width) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The entries' places at a width, in rows.
    std::vector<QRect> Place(int width) const;
    int Swatch() const;

    static constexpr int kSwatchGap = 4; // between the square and the number
    static constexpr int kSpacing = 14;  // between two entries
    std::vector<CEntry> m_entries;
    std::vector<int> m_widths; // each entry's, its square included
};

class CStatisticsDialog : public QDialog {
    Q_OBJECT
public:
    CStatisticsDialog(CHistory& history, QWidget* parent = nullptr);

    // Reads the history again.
    void Refresh();
    // Writes the CSV file; false (and the reason) when it could not be written.
    bool ExportCsv(const QString& path, QString& error);
    void OnExportClicked();

    // Asks where to save the CSV file; empty when the user cancelled. The default opens a file
    // dialog.
    using FChooseFile = std::function<QString()>;
    void SetFileChooser(FChooseFile choose) { m_chooseFile = std::move(choose); }

    QChart* Chart() const { return m_chart; }
    CTopicLegend* Legend() const { return m_legend; }
    QTableWidget* Confusions() const { return m_confusions; }
    QTableWidget* Totals() const { return m_totals; }
    QComboBox* TopicFilter() const { return m_topic; }
    // The line under the tables: an empty history, or where the export went.
    QString StatusText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitDayTicks();
    // Lays the legend over the foot of the chart, the chart's margin below its plot making
    // room for it.
    void PlaceLegend();
    void FillTotals(const CDaySums& sums, int today);
    void FillChart(const CDaySums& sums);
    void FillConfusions();
    void Guarded(const std::function<void()>& fill);

    CHistory& m_history;
    QTableWidget* m_totals = nullptr;
    QChartView* m_chartView = nullptr;
    QChart* m_chart = nullptr;
    CTopicLegend* m_legend = nullptr;
    int m_chartBottomMargin = 0;        // the chart's own margin under the day axis
    QDateTimeAxis* m_dayAxis = nullptr; // the chart's days, while it has any
    int m_days = 0;                     // days the axis spans
    QComboBox* m_topic = nullptr;
    QTableWidget* m_confusions = nullptr;
    QLabel* m_status = nullptr;
    FChooseFile m_chooseFile;
};

} // namespace varto
