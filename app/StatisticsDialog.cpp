#include "StatisticsDialog.h"

#include "Translate.h"
#include "dictation/History.h"
#include "dictation/Sqlite.h"
#include "generator/TopicRules.h"
#include "output/AtomicFile.h"

#include <functional>
#include <unordered_map>

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <sstream>

namespace varto {

namespace {

// A point a day while the days span fewer days than this; over a longer time a point a week
// (7 days counted back from the last day with results): at the chart's width a year gives a
// day a pixel or two, where a daily line only zigzags.
constexpr int kDailyDays = 120;

QString Percent(double share) {
    return QStringLiteral("%1%").arg(std::lround(share * 100));
}

// The local time zone's offset from UTC at a moment, in seconds.
std::int64_t UtcOffset(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Noon of a local day (LocalDay numbering), as the chart's time axis takes it: the moment whose
// local clock reads 12:00, from the zone's offset at a first guess and then at that guess (a
// change to or from summer time between the two). The C library's zone rules are read once a
// process; QDateTime's local time consults them anew at each conversion, which costs some
// microseconds a day.
qint64 DayToMsecs(int day) {
    const std::int64_t noon = std::int64_t{day} * 86400 + 43200; // as the local clock reads
    const std::int64_t guess = noon - UtcOffset(noon);
    return (noon - UtcOffset(guess)) * 1000;
}

// A colour per topic, the twelve apart from one another on a white chart (the chart theme's own
// colours come round again after five).
QColor TopicColour(int topic) {
    static constexpr QRgb kColours[kTopicCount] = {
        0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b,
        0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79, 0x637939,
    };
    return QColor(kColours[std::clamp(topic, 0, kTopicCount - 1)]);
}

// A line's points without those that lie on the straight line between their neighbours (within
// a hundredth of a percentage point, far below a pixel at any size of the window): a flat
// stretch is drawn, hovered over and laid out as one segment instead of one a week. Points that
// are marked on the line are all kept.
QList<QPointF> Straightened(const QList<QPointF>& points) {
    constexpr qreal kTolerance = 0.01;
    if (points.size() < 3)
        return points;
    QList<QPointF> out;
    out.reserve(points.size());
    out.append(points.front());
    qsizetype from = 0; // the last point kept
    for (qsizetype to = 2; to < points.size(); ++to) {
        const QPointF a = points[from], b = points[to];
        bool straight = true;
        for (qsizetype k = from + 1; k < to && straight; ++k) {
            const qreal y = a.y() + (b.y() - a.y()) * (points[k].x() - a.x()) / (b.x() - a.x());
            straight = std::abs(points[k].y() - y) <= kTolerance;
        }
        if (!straight) {
            from = to - 1;
            out.append(points[from]);
        }
    }
    out.append(points.back());
    return out;
}

QTableWidgetItem* Item(const QString& text, bool number = false) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

CTopicLegend::CTopicLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topicLegend"));
}

void CTopicLegend::SetEntries(std::vector<CEntry> entries) {
    m_entries = std::move(entries);
    // Each entry's width measured once: the text is shaped anew at every measurement.
    const QFontMetrics metrics = fontMetrics();
    m_widths.clear();
    for (const CEntry& entry : m_entries)
        m_widths.push_back(Swatch() + kSwatchGap + metrics.horizontalAdvance(entry.text));
    update();
}

// The square as high as a digit, as the chart's own legend draws it.
int CTopicLegend::Swatch() const {
    return std::max(6, fontMetrics().ascent() * 3 / 4);
}

std::vector<QRect> CTopicLegend::Place(int width) const {
    const int rowHeight = fontMetrics().height() + 2;
    std::vector<QRect> rects;
    rects.reserve(m_entries.size());
    std::size_t rowStart = 0;
    int x = 0, y = 0;
    // Centres the entries from rowStart to the last one placed in the width.
    auto centreRow = [&] {
        if (rowStart == rects.size())
            return;
        const int shift = (width - rects.back().right() - 1) / 2;
        for (std::size_t i = rowStart; i < rects.size(); ++i)
            rects[i].translate(std::max(0, shift), 0);
    };
    for (const int w : m_widths) {
        if (x > 0 && x + w > width) {
            centreRow();
            rowStart = rects.size();
            x = 0;
            y += rowHeight;
        }
        rects.emplace_back(x, y, w, rowHeight);
        x += w + kSpacing;
    }
    centreRow();
    return rects;
}

int CTopicLegend::HeightFor(int width) const {
    const std::vector<QRect> rects = Place(width);
    return rects.empty() ? 0 : rects.back().bottom() + 1;
}

// All the entries in one row.
QSize CTopicLegend::sizeHint() const {
    if (m_widths.empty())
        return QSize(0, 0);
    int width = 0;
    for (const int w : m_widths)
        width += w + kSpacing;
    return QSize(width - kSpacing, fontMetrics().height() + 2);
}

bool CTopicLegend::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::vector<QRect> rects = Place(width());
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_entries[i].tip, this, rects[i]);
            return true;
        }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void CTopicLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int swatch = Swatch();
    const QColor text = palette().color(QPalette::Text);
    const std::vector<QRect> rects = Place(width());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect& r = rects[i];
        const QRect square(r.left(), r.top() + (r.height() - swatch) / 2, swatch, swatch);
        painter.fillRect(square, m_entries[i].colour);
        painter.setPen(m_entries[i].colour.darker(130));
        painter.drawRect(square.adjusted(0, 0, -1, -1));
        painter.setPen(text);
        painter.drawText(r.adjusted(swatch + kSwatchGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         m_entries[i].text);
    }
}

CStatisticsDialog::CStatisticsDialog(CHistory& history, QWidget* parent)
    : QDialog(parent), m_history(history) {
    setWindowTitle(tr("Статистика диктантов"));
    setObjectName(QStringLiteral("statisticsDialog"));
    auto* layout = new QVBoxLayout(this);

    m_totals = new QTableWidget(3, 3, this);
    m_totals->setObjectName(QStringLiteral("totals"));
    m_totals->setHorizontalHeaderLabels({tr("Сегодня"), tr("7 дней"), tr("Всего")});
    // One accuracy throughout, the chart's too: the share of the points, shown with them.
    m_totals->setVerticalHeaderLabels(
        {tr("Упражнений"), tr("Точность (баллы)"), tr("Аккордов верно целиком")});
    m_totals->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_totals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_totals->setSelectionMode(QAbstractItemView::NoSelection);
    m_totals->setFocusPolicy(Qt::NoFocus);
    m_totals->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_totals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row in view, whatever the font.
    const int rowHeight = m_totals->fontMetrics().height() + 8;
    m_totals->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_totals->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_totals->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_totals->setFixedHeight(3 * rowHeight + m_totals->horizontalHeader()->sizeHint().height() +
                             2 * m_totals->frameWidth() + 2);
    layout->addWidget(m_totals);

    m_chart = new QChart();
    m_chart->setTitle(tr("Точность по темам"));
    m_chartView = new QChartView(m_chart, this);
    // The chart is some hundred items (lines, labels, grid, ticks): found at a hover by going
    // through them all, with no spatial index to build as they are added and removed.
    m_chartView->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(560, 280);
    layout->addWidget(m_chartView, 1);
    m_chart->legend()->hide();
    m_legend = new CTopicLegend(m_chartView);
    // The legend's numbers in the colour the chart gives its own labels, on the chart's white.
    QPalette legendColours = m_legend->palette();
    legendColours.setColor(QPalette::Text, m_chart->legend()->labelColor());
    m_legend->setPalette(legendColours);
    m_chartBottomMargin = m_chart->margins().bottom();

    auto* filterRow = new QHBoxLayout();
    filterRow->addWidget(new QLabel(tr("Что за что услышано:"), this));
    m_topic = new QComboBox(this);
    m_topic->addItem(tr("Все темы"));
    for (const char* name : kTopicNames)
        m_topic->addItem(Tr(name));
    filterRow->addWidget(m_topic, 1);
    layout->addLayout(filterRow);

    m_confusions = new QTableWidget(0, 3, this);
    m_confusions->setObjectName(QStringLiteral("confusions"));
    m_confusions->setHorizontalHeaderLabels({tr("Аккорд"), tr("Услышан как"), tr("Раз")});
    m_confusions->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_confusions->verticalHeader()->hide();
    m_confusions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_confusions->setMinimumHeight(7 * (m_confusions->fontMetrics().height() + 8));
    layout->addWidget(m_confusions, 1);

    m_status = new QLabel(this);
    layout->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* exportButton =
        buttons->addButton(tr("Экспорт CSV..."), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("exportCsvButton"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(exportButton, &QAbstractButton::clicked, this, [this] { OnExportClicked(); });
    connect(m_topic, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { FillConfusions(); }); });
    Refresh();
    resize(sizeHint().expandedTo(QSize(640, 0)));
}

QString CStatisticsDialog::StatusText() const {
    return m_status->text();
}

void CStatisticsDialog::Refresh() {
    Guarded([this] {
        // The sums per topic and day (or week), read once for the totals and the chart.
        const int today = LocalDay(std::time(nullptr));
        const CDaySums sums = m_history.DaySums(today - 6, kDailyDays);
        FillTotals(sums, today);
        FillChart(sums);
        FillConfusions();
    });
}

// A history damaged after it was opened (by another program, a failing disk) cannot be read:
// the dialog says so in its status line and shows what it had.
void CStatisticsDialog::Guarded(const std::function<void()>& fill) {
    try {
        fill();
    } catch (const CSqliteError& e) {
        m_status->setText(
            tr("Журнал упражнений не читается: %1").arg(QString::fromStdString(e.what())));
    }
}

void CStatisticsDialog::FillTotals(const CDaySums& sums, int today) {
    const CTotals totals[3] = {SumDays(sums.days, today), SumDays(sums.days, today - 6),
                               sums.Total()};
    for (int c = 0; c < 3; ++c) {
        const CTotals& t = totals[c];
        m_totals->setItem(0, c, Item(QString::number(t.exercises), true));
        m_totals->setItem(1, c,
                          Item(t.maxHalfPoints ? tr("%1 (%2 из %3)")
                                                     .arg(Percent(t.Accuracy()),
                                                          QString::fromStdString(FormatPoints(
                                                              static_cast<int>(t.halfPoints))),
                                                          QString::fromStdString(FormatPoints(
                                                              static_cast<int>(t.maxHalfPoints))))
                                               : QStringLiteral("—"),
                               true));
        m_totals->setItem(2, c, Item(tr("%1 из %2").arg(t.rightChords).arg(t.chords), true));
    }
    // Each cell's text whole: the columns share the width evenly, so the table is as wide as
    // its widest cell three times over (a year's points run to seven figures).
    const QFontMetrics metrics = m_totals->fontMetrics();
    int widest = 0;
    for (int c = 0; c < 3; ++c) {
        widest =
            std::max(widest, metrics.horizontalAdvance(m_totals->horizontalHeaderItem(c)->text()));
        for (int r = 0; r < m_totals->rowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(m_totals->item(r, c)->text()));
    }
    constexpr int kCellPadding = 16; // the cell's margins and the grid line, with room to spare
    m_totals->setMinimumWidth(m_totals->verticalHeader()->sizeHint().width() +
                              3 * (widest + kCellPadding) + 2 * m_totals->frameWidth());
}

void CStatisticsDialog::FillChart(const CDaySums& sums) {
    constexpr qsizetype kMarkedDays = 60;
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes())
        m_chart->removeAxis(axis);
    std::vector<CTopicLegend::CEntry> legend;
    auto* x = new QDateTimeAxis();
    x->setFormat(QStringLiteral("dd.MM"));
    x->setTitleText(tr("День"));
    auto* y = new QValueAxis();
    y->setRange(0, 100);
    y->setLabelFormat(QStringLiteral("%d%%"));
    y->setTitleText(tr("Точность"));
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);

    // The points of each topic are gathered first and given to its line at once: a line told
    // of each point alone works its geometry out anew every time.
    std::map<int, QList<QPointF>> byTopic;
    // Local noon of each day, worked out once a day for all the topics that day.
    std::unordered_map<int, qint64> noonOf;
    auto noon = [&noonOf](int day) {
        auto [at, isNew] = noonOf.try_emplace(day, 0);
        if (isNew)
            at->second = DayToMsecs(day);
        return at->second;
    };
    // A point a day; over a long time a point a week (the history sums the weeks), the week's
    // accuracy that of its exercises together, its point midway between its first and its
    // last day with results.
    const bool byWeek = !sums.weeks.empty();
    if (byWeek) {
        for (const CTopicWeek& w : sums.weeks)
            byTopic[w.sum.topic].append(
                QPointF(static_cast<qreal>((noon(w.firstDay) + noon(w.lastDay)) / 2),
                        100.0 * w.sum.Accuracy()));
    } else {
        for (const CTopicDay& d : sums.days)
            byTopic[d.topic].append(QPointF(static_cast<qreal>(noon(d.day)), 100.0 * d.Accuracy()));
    }
    const qint64 first = byTopic.empty() ? 0 : noon(sums.firstDay);
    const qint64 last = byTopic.empty() ? 0 : noon(sums.lastDay);
    if (first) {
        // A day on either side, so that a single day is not a point on the frame; a tick a day
        // while the days fit, else as many as the labels have room for side by side at the
        // chart's width (the year only when the days reach into another).
        constexpr qint64 kDayMs = 86400000;
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(first - kDayMs);
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(last + kDayMs);
        x->setRange(from, to);
        if (from.date().year() != to.date().year())
            x->setFormat(QStringLiteral("dd.MM.yy"));
        m_days = static_cast<int>((last - first) / kDayMs + 2);
        m_dayAxis = x;
        FitDayTicks();
    } else {
        m_dayAxis = nullptr;
    }
    // The axes' ranges are set before the lines are attached to them, so that no line is laid
    // out for a range it does not keep.
    for (auto& [topic, points] : byTopic) {
        auto* series = new QLineSeries();
        // The legend names the topics by their numbers, as the topic list numbers them: twelve
        // names in full do not fit beside one another, and cut short they all read "Т…". The
        // full name comes as a tip over the line and over its entry in the legend.
        series->setName(QString::number(topic + 1));
        series->setColor(TopicColour(topic));
        const QString name = Tr(kTopicNames[static_cast<std::size_t>(topic)]);
        connect(series, &QLineSeries::hovered, this, [name](const QPointF&, bool over) {
            if (over)
                QToolTip::showText(QCursor::pos(), name);
            else
                QToolTip::hideText();
        });
        // A mark on each day while the days are few; over a long time (and on the weeks) the
        // marks would only thicken the line.
        const bool marked = !byWeek && points.size() <= kMarkedDays;
        series->setPointsVisible(marked);
        series->replace(marked ? points : Straightened(points));
        m_chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
        legend.push_back({series->name(), series->color(), name});
    }
    m_legend->SetEntries(std::move(legend));
    PlaceLegend();
    m_status->setText(byTopic.empty() ? tr("В журнале ещё нет упражнений.") : QString());
}

void CStatisticsDialog::FitDayTicks() {
    if (!m_dayAxis)
        return;
    const QFontMetrics labels(m_dayAxis->labelsFont());
    const int labelWidth =
        labels.horizontalAdvance(m_dayAxis->min().toString(m_dayAxis->format())) + 16;
    // The plot's width: the view's, less the value axis and the margins.
    const int room = std::max(m_chartView->width(), m_chartView->minimumWidth()) - 120;
    m_dayAxis->setTickCount(std::clamp(std::min(m_days + 1, room / labelWidth), 2, m_days + 1));
}

void CStatisticsDialog::PlaceLegend() {
    // The chart's background is inset in the view by the chart's layout; its margin below the
    // day axis grows by the legend's rows, and the legend takes that room, the chart's own
    // margin staying under it.
    qreal left = 0, top = 0, right = 0, bottom = 0;
    m_chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
    const int inset = static_cast<int>(std::ceil(std::max(left, right))) + 8;
    const int width = std::max(m_chartView->width(), m_chartView->minimumWidth()) - 2 * inset;
    const int height = m_legend->HeightFor(width);
    QMargins margins = m_chart->margins();
    if (margins.bottom() != m_chartBottomMargin + height) {
        margins.setBottom(m_chartBottomMargin + height);
        m_chart->setMargins(margins);
    }
    const int viewHeight = std::max(m_chartView->height(), m_chartView->minimumHeight());
    m_legend->setGeometry(inset,
                          viewHeight - static_cast<int>(std::ceil(bottom)) - m_chartBottomMargin -
                              height + m_chartBottomMargin / 2,
                          width, height);
    m_legend->setVisible(height > 0);
}

void CStatisticsDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitDayTicks();
    PlaceLegend();
}

void CStatisticsDialog::FillConfusions() {
    const int topic = m_topic->currentIndex() - 1; // item 0: every topic
    // What was heard for what first, the most frequent first; the chords left without an
    // answer after them, apart, greyed.
    std::vector<CConfusion> rows = m_history.Confusions(topic < 0 ? CHistory::kAllTopics : topic);
    std::stable_partition(rows.begin(), rows.end(),
                          [](const CConfusion& c) { return c.heard != "?"; });
    m_confusions->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const CConfusion& c = rows[static_cast<std::size_t>(r)];
        const bool unanswered = c.heard == "?";
        QTableWidgetItem* cells[3] = {
            Item(QString::fromStdString(c.right)),
            Item(unanswered ? tr("нет ответа") : QString::fromStdString(c.heard)),
            Item(QString::number(c.count), true)};
        for (int k = 0; k < 3; ++k) {
            if (unanswered)
                cells[k]->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            m_confusions->setItem(r, k, cells[k]);
        }
    }
}

bool CStatisticsDialog::ExportCsv(const QString& path, QString& error) {
    std::ostringstream csv;
    try {
        m_history.WriteCsv(csv);
    } catch (const CSqliteError& e) {
        error = QString::fromStdString(e.what());
        return false;
    }
    std::string why;
    if (!WriteFileAtomically(path.toStdString(), csv.str(), why)) {
        error = QString::fromStdString(why);
        return false;
    }
    return true;
}

void CStatisticsDialog::OnExportClicked() {
    QString path = m_chooseFile ? m_chooseFile()
                                : QFileDialog::getSaveFileName(this, tr("Экспорт журнала"),
                                                               QStringLiteral("varto-history.csv"),
                                                               tr("Таблица CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (!path.contains(QLatin1Char('.')))
        path += QStringLiteral(".csv");
    QString error;
    if (ExportCsv(path, error))
        m_status->setText(tr("Сохранено: %1").arg(path));
    else
        m_status->setText(tr("Не удалось записать файл: %1").arg(error));
}

} // namespace varto
