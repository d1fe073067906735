// The statistics of the dictation history: the totals of today, the last seven days and all
// time; the accuracy per topic, day by day, as a chart; the confusion table of what was heard
// for what; and the export of every stored result as CSV.
#pragma once

#include <QDialog>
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
struct CTopicDay;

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
    QTableWidget* Confusions() const { return m_confusions; }
    QTableWidget* Totals() const { return m_totals; }
    QComboBox* TopicFilter() const { return m_topic; }
    // The line under the tables: an empty history, or where the export went.
    QString StatusText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitDayTicks();
    void FillTotals(const std::vector<CTopicDay>& days);
    void FillChart(const std::vector<CTopicDay>& days);
    void FillConfusions();
    void Guarded(const std::function<void()>& fill);

    CHistory& m_history;
    QTableWidget* m_totals = nullptr;
    QChartView* m_chartView = nullptr;
    QChart* m_chart = nullptr;
    QDateTimeAxis* m_dayAxis = nullptr; // the chart's days, while it has any
    int m_days = 0;                     // days the axis spans
    QComboBox* m_topic = nullptr;
    QTableWidget* m_confusions = nullptr;
    QLabel* m_status = nullptr;
    FChooseFile m_chooseFile;
};

} // namespace varto
