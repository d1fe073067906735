// The history database: stored results read back, the statistics, the CSV export, an older
// schema brought up to date, an unusable file moved aside, and two programs writing at once.
#include "dictation/History.h"
#include "dictation/Sqlite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varto {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class HistoryTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/varto-history-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/varto/history.sqlite";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::unique_ptr<CHistory> OpenOk() {
        CHistory::COpened opened = CHistory::Open(m_path);
        EXPECT_EQ(opened.kind, CHistory::COpened::EProblem::kNone) << opened.problem;
        return std::move(opened.history);
    }

    std::string m_dir;
    std::string m_path;
};

// A marked exercise: the right symbols and the answer, marked as the window marks them.
CExerciseRecord Record(int topic, std::int64_t time, const char* right, const char* answer) {
    std::vector<CDegreeSymbol> symbols;
    for (const CAnswerChord& c : ParseAnswer(right))
        symbols.push_back(c.symbol);
    const std::vector<CAnswerChord> heard = ParseAnswer(answer);
    CExerciseRecord r;
    r.time = time;
    r.topic = topic;
    r.key = 9;
    r.mode = 1;
    r.meter = 1;
    r.seed = 4000000000u;
    r.tempo = 60;
    r.source = "window";
    r.hearings = 3;
    r.seconds = 42.5;
    FillMarks(r, symbols, answer, heard, MarkAnswer(symbols, heard));
    return r;
}

void Store(CHistory& h, CExerciseRecord& r) {
    std::string error;
    ASSERT_TRUE(h.Store(r, error)) << error;
}

const std::int64_t kNow = std::time(nullptr);
constexpr std::int64_t kDay = 86400;

TEST_F(HistoryTest, StoredRecordsReadBackAfterReopening) {
    std::vector<CExerciseRecord> stored = {
        Record(5, kNow - 3 * kDay, "I - II6 - V7 - I", "I IV6 V7 I"),
        Record(11, kNow, "I - VII4/3мн4 - I", "I, VII4/3mn4, \"I\""),
    };
    stored[1].style = 1; // strict
    stored[0].key = 6;   // F sharp or G flat: written as Ges dur
    stored[0].mode = 0;
    stored[0].spelling.gesDur = true;
    {
        auto h = OpenOk();
        for (CExerciseRecord& r : stored)
            Store(*h, r);
    }
    EXPECT_EQ(stored[0].id, 1);
    EXPECT_EQ(stored[1].id, 2);
    EXPECT_EQ(stored[0].heardSymbols, "I - IV6 - V7 - I");
    EXPECT_EQ(stored[0].marks, "+++ --- +++ +++"); // a wrong degree earns nothing
    EXPECT_EQ(stored[1].heardSymbols, "I - VII4/3мн4 - ?");
    auto h = OpenOk();
    EXPECT_EQ(h->Path(), m_path);
    EXPECT_EQ(h->Records(), stored);
    EXPECT_EQ(h->Count(), 2);
}

TEST_F(HistoryTest, Statistics) {
    auto h = OpenOk();
    std::vector<CExerciseRecord> records = {
        Record(5, kNow - 10 * kDay, "I - II6 - V - I", "I IV6 V I"),   // 12 of 16
        Record(5, kNow - 10 * kDay, "I - II6 - V - I", "I IV6 V I"),   // 12 of 16
        Record(5, kNow - 3 * kDay, "I - II6 - IV - I", "I IV6 II6 I"), // 8 of 16
        Record(5, kNow, "I - II6 - V7 - I", "I II6 V7 I"),             // 16 of 16
        Record(7, kNow, "I - VI - V - I", "I IV V"),                   // 8 of 16, I left out
    };
    for (CExerciseRecord& r : records)
        Store(*h, r);

    const int today = LocalDay(kNow);
    const std::vector<CTopicDay> days = h->AccuracyByTopicAndDay();
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ((std::vector<int>{days[0].topic, days[0].day, days[0].exercises}),
              (std::vector<int>{5, LocalDay(kNow - 10 * kDay), 2}));
    EXPECT_DOUBLE_EQ(days[0].Accuracy(), 24.0 / 32.0);
    EXPECT_EQ(days[1].day, LocalDay(kNow - 3 * kDay));
    EXPECT_DOUBLE_EQ(days[1].Accuracy(), 8.0 / 16.0);
    EXPECT_EQ((std::vector<int>{days[2].topic, days[2].day}), (std::vector<int>{5, today}));
    EXPECT_EQ((std::vector<int>{days[3].topic, days[3].day}), (std::vector<int>{7, today}));
    EXPECT_DOUBLE_EQ(days[3].Accuracy(), 8.0 / 16.0);

    const std::vector<CConfusion> all = h->Confusions();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{all[0].right, all[0].heard}),
              (std::vector<std::string>{"II6", "IV6"}));
    EXPECT_EQ(all[0].count, 3);
    const std::vector<CConfusion> atSeven = h->Confusions(7);
    ASSERT_EQ(atSeven.size(), 2u);
    EXPECT_EQ(atSeven[0].right + " as " + atSeven[0].heard, "I as ?"); // left out
    EXPECT_EQ(atSeven[1].right + " as " + atSeven[1].heard, "VI as IV");
    EXPECT_EQ(h->Confusions(5, 1).size(), 1u);

    const CTotals todays = h->Totals(today);
    EXPECT_EQ(todays.exercises, 2);
    EXPECT_EQ(todays.chords, 8);
    EXPECT_EQ(todays.rightChords, 6);
    EXPECT_EQ(todays.halfPoints, 24);
    EXPECT_EQ(h->Totals(today - 6).exercises, 3);
    const CTotals ever = h->Totals();
    EXPECT_EQ(ever.exercises, 5);
    EXPECT_EQ(ever.chords, 20);
    EXPECT_DOUBLE_EQ(ever.Accuracy(), 56.0 / 80.0);
    EXPECT_DOUBLE_EQ(ever.seconds, 5 * 42.5);
    // The statistics window sums the day rows it reads for its chart: the same totals.
    for (const int from : {today, today - 6, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(from);
        const CTotals summed = SumDays(days, from);
        const CTotals counted = h->Totals(from);
        EXPECT_EQ((std::vector<std::int64_t>{summed.exercises, summed.chords, summed.rightChords,
                                             summed.halfPoints, summed.maxHalfPoints}),
                  (std::vector<std::int64_t>{counted.exercises, counted.chords, counted.rightChords,
                                             counted.halfPoints, counted.maxHalfPoints}));
        EXPECT_DOUBLE_EQ(summed.seconds, counted.seconds);
    }

    // II6 was heard wrongly three times, IV once: II6 is the weakest chord of the topic.
    const std::vector<CDegreeSymbol> weak = h->WeakChords(5);
    ASSERT_EQ(weak.size(), 2u);
    EXPECT_EQ(FormatSymbol(weak[0]), "II6");
    EXPECT_EQ(FormatSymbol(weak[1]), "IV");
    EXPECT_TRUE(h->WeakChords(3).empty());
}

TEST_F(HistoryTest, CsvExport) {
    auto h = OpenOk();
    CExerciseRecord r = Record(0, 1700000000, "I - IV - V", "I, IV \"V\"");
    Store(*h, r);
    std::ostringstream csv;
    h->WriteCsv(csv);
    EXPECT_EQ(csv.str(),
              "id,time,topic,key,mode,meter,length,random,seed,tempo,weak_spots,source,right,"
              "answer,heard,marks,right_chords,points,max_points,hearings,seconds,style,attempt,"
              "given_up\n"
              "1,2023-11-14T22:13:20Z,1,9,moll,3/4,3,0,4000000000,60,0,window,I - IV - V,"
              "\"I, IV \"\"V\"\"\",I - IV - ?,+++ +++ ---,2,4,6,3,42.5,rulebook,1,0\n");
}

// Tries after the first are kept but not counted: the accuracy, the totals and what was heard
// for what come from the first try of each exercise. Giving up is kept with the try.
TEST_F(HistoryTest, OnlyTheFirstTryCounts) {
    auto h = OpenOk();
    CExerciseRecord first = Record(5, kNow, "I - II6 - V - I", "I IV6 V I");
    CExerciseRecord second = Record(5, kNow, "I - II6 - V - I", "I II6 V I");
    second.attempt = 2;
    Store(*h, first);
    Store(*h, second);
    std::string error;
    ASSERT_TRUE(h->MarkGivenUp(second.id, error)) << error;
    const CTotals t = h->Totals();
    EXPECT_EQ(t.exercises, 1);
    EXPECT_EQ(t.halfPoints, 12);
    ASSERT_EQ(h->AccuracyByTopicAndDay().size(), 1u);
    EXPECT_EQ(h->AccuracyByTopicAndDay()[0].exercises, 1);
    const std::vector<CConfusion> confusions = h->Confusions();
    ASSERT_EQ(confusions.size(), 1u);
    EXPECT_EQ(confusions[0].count, 1);
    const std::vector<CExerciseRecord> records = h->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ((std::vector<int>{records[0].attempt, records[1].attempt}), (std::vector<int>{1, 2}));
    EXPECT_FALSE(records[0].givenUp);
    EXPECT_TRUE(records[1].givenUp);
}

// The day sums are kept between readings: this history's own stores bring them up to date
// (a new topic and day, a day already there, a second try that is not counted), and a store by
// another connection to the file is read anew. Each time they are what a fresh reading of the
// file gives.
TEST_F(HistoryTest, TheDaySumsKeptFollowEveryWriter) {
    auto flat = [](const std::vector<CTopicDay>& days) {
        std::vector<std::vector<double>> out;
        for (const CTopicDay& d : days)
            out.push_back({double(d.topic), double(d.day), double(d.exercises),
                           double(d.halfPoints), double(d.maxHalfPoints), double(d.rightChords),
                           d.seconds});
        return out;
    };
    auto h = OpenOk();
    auto fresh = [&] {
        CHistory::COpened other = CHistory::OpenForReading(m_path);
        EXPECT_TRUE(other.history) << other.problem;
        return other.history ? flat(other.history->AccuracyByTopicAndDay())
                             : std::vector<std::vector<double>>{};
    };
    CExerciseRecord first = Record(5, kNow - 3 * kDay, "I - II6 - V - I", "I IV6 V I");
    Store(*h, first);
    ASSERT_EQ(h->AccuracyByTopicAndDay().size(), 1u);

    std::vector<CExerciseRecord> more = {
        Record(5, kNow - 3 * kDay, "I - II6 - V - I", "I II6 V I"), // the same topic and day
        Record(2, kNow, "I - IV - V - I", "I IV V"),                // a topic before it, today
        Record(5, kNow, "I - V - I", "I V I"),                      // the topic, another day
        Record(5, kNow, "I - V - I", "I IV I"),
    };
    more.back().attempt = 2; // a second try: not counted
    more.back().seconds = 1000;
    std::string error;
    ASSERT_TRUE(h->Store(more, error)) << error;
    std::vector<std::vector<double>> kept = flat(h->AccuracyByTopicAndDay());
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept, fresh());
    EXPECT_EQ(kept[1][2], 2); // two first tries on the day three days back

    {
        auto other = OpenOk();
        CExerciseRecord elsewhere = Record(7, kNow, "I - VI - I", "I VI I");
        Store(*other, elsewhere);
    }
    kept = flat(h->AccuracyByTopicAndDay());
    EXPECT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept, fresh());
}

std::vector<std::vector<double>> Flat(const std::vector<CTopicDay>& days) {
    std::vector<std::vector<double>> out;
    for (const CTopicDay& d : days)
        out.push_back({double(d.topic), double(d.day), double(d.exercises), double(d.halfPoints),
                       double(d.maxHalfPoints), double(d.rightChords), d.seconds});
    return out;
}

std::vector<std::vector<double>> Flat(const std::vector<CTopicWeek>& weeks) {
    std::vector<std::vector<double>> out;
    for (const CTopicWeek& w : weeks) {
        out.push_back(Flat({w.sum}).front());
        out.back().push_back(w.firstDay);
        out.back().push_back(w.lastDay);
    }
    return out;
}

// The weeks of the statistics window worked out from the day sums, as the window worked them
// out before the history kept them: seven days counted back from the last day with results,
// each topic's days of a week summed, the week's first and last day with results kept.
std::vector<CTopicWeek> WeeksOfDays(const std::vector<CTopicDay>& days) {
    int last = std::numeric_limits<int>::min();
    for (const CTopicDay& d : days)
        last = std::max(last, d.day);
    std::map<std::pair<int, int>, CTopicWeek> weeks;
    for (const CTopicDay& d : days) {
        const int end = last - (last - d.day) / 7 * 7;
        auto [at, isNew] = weeks.try_emplace({d.topic, end});
        CTopicWeek& w = at->second;
        if (isNew)
            w = {{d.topic, end}, d.day, d.day};
        w.firstDay = std::min(w.firstDay, d.day);
        w.lastDay = std::max(w.lastDay, d.day);
        w.sum.exercises += d.exercises;
        w.sum.halfPoints += d.halfPoints;
        w.sum.maxHalfPoints += d.maxHalfPoints;
        w.sum.rightChords += d.rightChords;
        w.sum.seconds += d.seconds;
    }
    std::vector<CTopicWeek> out;
    for (const auto& [key, w] : weeks)
        out.push_back(w);
    return out;
}

std::vector<std::int64_t> Counts(const CTotals& t) {
    return {t.exercises, t.chords, t.rightChords, t.halfPoints, t.maxHalfPoints};
}

// Over a long time the statistics window reads the sums per week that the history keeps: they
// are the day sums summed, week by week counted back from the last day with results, whichever
// day of the week that is, after single stores and stores of several at once (second tries not
// counted), read by another program, and in a file of the schema before them, brought up to
// date. The days given with them are the last days asked for; the totals of all time those of
// every day.
TEST_F(HistoryTest, TheWeekSumsAreTheDaySumsSummed) {
    const char* answers[] = {"I IV6 V I", "I II6 V I", "I IV6 II6 I", "I II6", "IV IV IV IV"};
    std::vector<CExerciseRecord> records;
    for (int back = 200; back >= 30; back -= 3)
        for (const int topic : {0, 4, 11})
            if ((back + topic) % 4 != 0)
                records.push_back(Record(topic, kNow - back * kDay, "I - II6 - V - I",
                                         answers[(back + topic) % 5]));
    records[7].attempt = 2; // a second try: not counted
    records[7].seconds = 1000;
    auto h = OpenOk();
    for (std::size_t i = 0; i < 10; ++i)
        Store(*h, records[i]);
    records.erase(records.begin(), records.begin() + 10);
    std::string error;
    ASSERT_TRUE(h->Store(records, error)) << error;

    const int today = LocalDay(kNow);
    auto expectTheSame = [&](CHistory& history, int daysSpanned) {
        const std::vector<CTopicDay> every = history.AccuracyByTopicAndDay();
        const CDaySums sums = history.DaySums(today - 6, 120);
        EXPECT_EQ(sums.firstDay, std::min_element(every.begin(), every.end(),
                                                  [](const CTopicDay& a, const CTopicDay& b) {
                                                      return a.day < b.day;
                                                  })
                                     ->day);
        EXPECT_EQ(sums.lastDay - sums.firstDay, daysSpanned);
        EXPECT_EQ(Flat(sums.weeks), Flat(WeeksOfDays(every)));
        std::vector<CTopicDay> recent;
        std::copy_if(every.begin(), every.end(), std::back_inserter(recent),
                     [&](const CTopicDay& d) { return d.day >= today - 6; });
        EXPECT_EQ(Flat(sums.days), Flat(recent));
        EXPECT_EQ(Counts(sums.Total()), Counts(SumDays(every, std::numeric_limits<int>::min())));
        EXPECT_DOUBLE_EQ(sums.Total().seconds, history.Totals().seconds);
    };
    const int firstDay = LocalDay(kNow - 200 * kDay);
    // The last day moved on day by day through a week, the last result the day's only one or
    // one of several.
    for (int back = 9; back >= 0; --back) {
        SCOPED_TRACE(back);
        CExerciseRecord later = Record(back % 3 ? 4 : 7, kNow - back * kDay, "I - V - I", "I V I");
        Store(*h, later);
        expectTheSame(*h, LocalDay(kNow - back * kDay) - firstDay);
        EXPECT_FALSE(h->DaySums(today - 6, 120).days.empty() && back < 6);
    }
    {
        SCOPED_TRACE("read by another program");
        CHistory::COpened other = CHistory::OpenForReading(m_path);
        ASSERT_TRUE(other.history) << other.problem;
        expectTheSame(*other.history, today - firstDay);
    }
    // A span shorter than asked for: every day, no weeks.
    const CDaySums daily = h->DaySums(today - 6, 1000);
    EXPECT_TRUE(daily.weeks.empty());
    EXPECT_EQ(Flat(daily.days), Flat(h->AccuracyByTopicAndDay()));
    const std::vector<std::vector<double>> weeks = Flat(h->DaySums(today - 6, 120).weeks);
    h.reset();

    {
        SCOPED_TRACE("the schema before the weeks");
        {
            CSqlite db(m_path, false);
            db.Exec("DROP TABLE week_stats; DROP INDEX day_stats_by_day; PRAGMA user_version = 6");
        }
        auto older = OpenOk();
        expectTheSame(*older, today - firstDay);
        EXPECT_EQ(Flat(older->DaySums(today - 6, 120).weeks), weeks);
        CExerciseRecord after = Record(0, kNow, "I - V - I", "I IV I");
        Store(*older, after);
        expectTheSame(*older, today - firstDay);
    }
}

// A history without results: no days, no weeks, nothing in the totals.
TEST_F(HistoryTest, TheSumsOfAnEmptyHistory) {
    auto h = OpenOk();
    const CDaySums sums = h->DaySums(LocalDay(kNow) - 6, 120);
    EXPECT_TRUE(sums.days.empty());
    EXPECT_TRUE(sums.weeks.empty());
    EXPECT_EQ(sums.Total().exercises, 0);
}

// A history written by the first version of the program: exercises only, without the counts of
// what each chord was heard as. Opening it adds them, worked out from the stored exercises.
TEST_F(HistoryTest, OlderSchemaIsBroughtUpToDate) {
    fs::create_directories(fs::path(m_path).parent_path());
    {
        CSqlite db(m_path, true);
        db.Exec(R"(
            CREATE TABLE exercises (
                id INTEGER PRIMARY KEY, time INTEGER NOT NULL, day INTEGER NOT NULL,
                topic INTEGER NOT NULL, key INTEGER NOT NULL, mode INTEGER NOT NULL,
                meter INTEGER NOT NULL, length INTEGER NOT NULL, random INTEGER NOT NULL,
                seed INTEGER NOT NULL, tempo INTEGER NOT NULL, weak_spots INTEGER NOT NULL,
                source TEXT NOT NULL, right_symbols TEXT NOT NULL, answer TEXT NOT NULL,
                heard_symbols TEXT NOT NULL, marks TEXT NOT NULL, right_chords INTEGER NOT NULL,
                half_points INTEGER NOT NULL, max_half_points INTEGER NOT NULL,
                hearings INTEGER NOT NULL, seconds REAL NOT NULL);
            CREATE INDEX exercises_by_day ON exercises (day);
            CREATE INDEX exercises_by_topic_day
                ON exercises (topic, day, half_points, max_half_points);
            INSERT INTO exercises VALUES
                (1, 1700000000, 19675, 5, 0, 0, 0, 3, 0, 1, 30, 0, 'window', 'I - II6 - I',
                 'I IV6 I', 'I - IV6 - I', '+++ -++ +++', 2, 10, 12, 1, 10.0),
                (2, 1700000100, 19675, 5, 0, 0, 0, 3, 0, 2, 30, 0, 'window', 'I - II6 - I',
                 'I', 'I - ? - ?', '+++ --- ---', 1, 4, 12, 1, 10.0);
            PRAGMA user_version = 1;
        )");
    }
    auto h = OpenOk();
    EXPECT_EQ(h->Count(), 2);
    EXPECT_EQ(h->Records()[1].heardSymbols, "I - ? - ?");
    EXPECT_EQ(h->Records()[1].style, 0);               // before styles: the rulebook's
    EXPECT_EQ(h->Records()[1].spelling, CKeyChoice{}); // before spellings: Fis dur, es moll
    const std::vector<CConfusion> c = h->Confusions(5);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].right + " as " + c[0].heard + " " + std::to_string(c[0].count), "I as ? 1");
    EXPECT_EQ(c[1].right + " as " + c[1].heard, "II6 as ?");
    EXPECT_EQ(c[2].right + " as " + c[2].heard, "II6 as IV6");
    EXPECT_EQ(FormatSymbol(h->WeakChords(5).at(0)), "II6");
    // The sums per topic and day, worked out from the exercises too.
    const CTotals all = h->Totals();
    EXPECT_EQ((std::vector<std::int64_t>{all.exercises, all.chords, all.rightChords, all.halfPoints,
                                         all.maxHalfPoints}),
              (std::vector<std::int64_t>{2, 6, 3, 14, 24}));
    EXPECT_DOUBLE_EQ(all.seconds, 20.0);
    const std::vector<CTopicDay> days = h->AccuracyByTopicAndDay();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ((std::vector<int>{days[0].topic, days[0].day, days[0].exercises}),
              (std::vector<int>{5, 19675, 2}));
    h.reset();
    CSqlite db(m_path, false);
    CStatement version(db, "PRAGMA user_version");
    ASSERT_TRUE(version.Step());
    EXPECT_EQ(version.Int(0), CHistory::kSchemaVersion);
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct CDamage {
    const char* name;
    // Spoils the history file at `path`, which holds a few stored exercises.
    void (*spoil)(const std::string& path);
};

// What a program that ended without closing the history leaves: its write-ahead log.
void LeaveALog(const std::string& path) {
    std::ofstream(path + "-wal", std::ios::binary) << std::string(32, '\x01');
}

class UnusableFile : public HistoryTest, public testing::WithParamInterface<CDamage> {};

// The program always starts: the spoilt file is kept aside for whoever wants to look at it,
// and a new history takes its place.
TEST_P(UnusableFile, IsMovedAsideAndANewHistoryStarted) {
    {
        auto h = OpenOk();
        for (int i = 0; i < 50; ++i) {
            CExerciseRecord r = Record(i % 12, kNow, "I - IV - V - I", "I IV V I");
            Store(*h, r);
        }
    }
    GetParam().spoil(m_path);
    const std::string spoilt = Contents(m_path);

    CHistory::COpened opened = CHistory::Open(m_path);
    ASSERT_EQ(opened.kind, CHistory::COpened::EProblem::kMovedAside) << opened.problem;
    EXPECT_NE(opened.problem.find(opened.movedTo), std::string::npos) << opened.problem;
    EXPECT_EQ(opened.movedTo.rfind(m_path + ".corrupt-", 0), 0u) << opened.movedTo;
    EXPECT_EQ(Contents(opened.movedTo), spoilt);

    CHistory& h = *opened.history;
    EXPECT_EQ(h.Path(), m_path);
    EXPECT_EQ(h.Count(), 0);
    CExerciseRecord r = Record(0, kNow, "I - V", "I V");
    Store(h, r);
    opened.history.reset();
    EXPECT_EQ(OpenOk()->Count(), 1);
}

const CDamage kDamages[] = {
    {"NotADatabase",
     [](const std::string& path) { std::ofstream(path, std::ios::trunc) << "not a database\n"; }},
    {"SpoiltPagesAfterAnUncleanEnd",
     [](const std::string& path) {
         // Keep the header, overwrite the pages that hold the tables; the program that did it
         // ended uncleanly, so the next one checks the whole file.
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(4096);
         const std::string junk(3 * 4096, '\x5A');
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         LeaveALog(path);
     }},
    {"TruncatedHeader", [](const std::string& path) { fs::resize_file(path, 10); }},
};

INSTANTIATE_TEST_SUITE_P(Damage, UnusableFile, testing::ValuesIn(kDamages),
                         [](const auto& c) { return std::string(c.param.name); });

// Spoilt pages after a clean end: opening does not read the whole file, the check on demand
// does and says what it found.
TEST_F(HistoryTest, DamageIsFoundByTheCheckOnDemand) {
    {
        auto h = OpenOk();
        for (int i = 0; i < 50; ++i) {
            CExerciseRecord r = Record(i % 12, kNow, "I - IV - V - I", "I IV V I");
            Store(*h, r);
        }
        std::string problem;
        EXPECT_TRUE(h->CheckIntegrity(problem)) << problem;
    }
    {
        std::fstream f(m_path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2 * 4096);
        const std::string junk(4096, '\x5A');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    CHistory::COpened opened = CHistory::OpenForReading(m_path);
    ASSERT_TRUE(opened.history) << opened.problem;
    std::string problem;
    EXPECT_FALSE(opened.history->CheckIntegrity(problem));
    EXPECT_FALSE(problem.empty());
}

// A file of a newer Varto, in either journal mode, is not written to at all: not its schema,
// not its journal mode.
TEST_F(HistoryTest, NewerSchemaIsLeftByteForByte) {
    for (const char* journal : {"WAL", "DELETE"}) {
        fs::remove_all(m_dir + "/varto");
        OpenOk().reset();
        {
            CSqlite db(m_path, false);
            db.Exec(std::string("PRAGMA journal_mode = ") + journal);
            db.Exec("PRAGMA user_version = 99");
        }
        const std::string before = Contents(m_path);
        CHistory::COpened opened = CHistory::Open(m_path);
        EXPECT_EQ(opened.kind, CHistory::COpened::EProblem::kNewer) << journal;
        ASSERT_TRUE(opened.history);
        EXPECT_TRUE(opened.history->Path().empty());
        CExerciseRecord r = Record(0, kNow, "I - V", "I V");
        Store(*opened.history, r); // kept in memory for this run
        EXPECT_EQ(opened.history->Count(), 1);
        opened.history.reset();
        EXPECT_EQ(Contents(m_path), before) << journal;
        CHistory::COpened reading = CHistory::OpenForReading(m_path);
        EXPECT_EQ(reading.kind, CHistory::COpened::EProblem::kNewer);
        EXPECT_FALSE(reading.history);
        EXPECT_EQ(Contents(m_path), before) << journal;
    }
}

// Reading takes no write lock: a writer holding it for as long as it likes does not keep a
// reader waiting, and the reader sees what was committed before.
TEST_F(HistoryTest, ReadingWaitsForNoWriter) {
    {
        auto h = OpenOk();
        for (int i = 0; i < 20; ++i) {
            CExerciseRecord r = Record(i % 12, kNow, "I - IV - V - I", "I IV V I");
            Store(*h, r);
        }
    }
    CSqlite writer(m_path, false);
    writer.Exec("BEGIN IMMEDIATE");
    writer.Exec("DELETE FROM exercises");
    const auto start = std::chrono::steady_clock::now();
    CHistory::COpened opened = CHistory::OpenForReading(m_path);
    ASSERT_TRUE(opened.history) << opened.problem;
    EXPECT_EQ(opened.kind, CHistory::COpened::EProblem::kNone) << opened.problem;
    EXPECT_EQ(opened.history->Count(), 20);
    EXPECT_EQ(opened.history->Records().size(), 20u);
    // Far less than the busy timeout that a write lock would have cost.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(CHistory::kBusyTimeoutMs / 3));
    std::string error;
    CExerciseRecord r = Record(0, kNow, "I - V", "I V");
    EXPECT_FALSE(opened.history->Store(r, error)); // read only
    writer.Exec("ROLLBACK");
}

// A file system that is full or read only, or a folder where the file should be: the file is
// not SQLite's idea of damage, so it stays where and as it is, the results of this run are said
// not to be kept, and once the trouble is gone every result stored before reads back.
class TroubledFileSystem : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        m_mount = m_dir + "/small";
        fs::create_directories(m_mount);
        if (mount("tmpfs", m_mount.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
        m_mounted = true;
        m_path = m_mount + "/varto/history.sqlite";
    }
    void TearDown() override {
        if (m_mounted)
            umount(m_mount.c_str());
        HistoryTest::TearDown();
    }
    std::string m_mount;
    bool m_mounted = false;
};

TEST_F(TroubledFileSystem, LeavesAHealthyFileAsItIs) {
    constexpr int kStored = 600;
    {
        auto h = OpenOk();
        std::vector<CExerciseRecord> records;
        for (int i = 0; i < kStored; ++i)
            records.push_back(Record(i % 12, kNow, "I - IV - V - I", "I IV V I"));
        std::string error;
        ASSERT_TRUE(h->Store(records, error)) << error;
    }
    const std::string before = Contents(m_path);
    const auto troubleAndCheck = [&](const char* what) {
        CHistory::COpened opened = CHistory::Open(m_path);
        EXPECT_NE(opened.kind, CHistory::COpened::EProblem::kMovedAside) << what;
        EXPECT_TRUE(opened.movedTo.empty()) << what;
        if (opened.kind == CHistory::COpened::EProblem::kNone) {
            // The file opened: storing may fail, and then says so.
            CExerciseRecord r = Record(0, kNow, "I - V", "I V");
            std::string error;
            if (!opened.history->Store(r, error)) {
                EXPECT_FALSE(error.empty()) << what;
            }
        } else {
            EXPECT_NE(opened.problem.find("will not be kept"), std::string::npos) << what;
        }
        opened.history.reset();
        EXPECT_TRUE(fs::exists(m_path)) << what;
        for (const auto& entry : fs::directory_iterator(fs::path(m_path).parent_path()))
            EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << what;
    };

    // Full: a file takes every block left.
    {
        std::ofstream filler(m_mount + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            ;
    }
    troubleAndCheck("full disk");
    CHistory::COpened reading = CHistory::OpenForReading(m_path);
    ASSERT_TRUE(reading.history) << reading.problem;
    EXPECT_GE(reading.history->Count(), kStored);
    reading.history.reset();
    fs::remove(m_mount + "/filler");

    // Read only.
    ASSERT_EQ(mount(nullptr, m_mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    troubleAndCheck("read-only file system");
    ASSERT_EQ(mount(nullptr, m_mount.c_str(), nullptr, MS_REMOUNT, nullptr), 0);

    CHistory::COpened opened = CHistory::OpenForReading(m_path);
    ASSERT_TRUE(opened.history) << opened.problem;
    EXPECT_GE(opened.history->Count(), kStored);
    EXPECT_EQ(opened.history->Records().front().rightSymbols, "I - IV - V - I");
    (void)before;
}

TEST_F(HistoryTest, AFolderWhereTheFileShouldBeIsLeftAlone) {
    fs::create_directories(m_path);
    CHistory::COpened opened = CHistory::Open(m_path);
    EXPECT_EQ(opened.kind, CHistory::COpened::EProblem::kInMemory) << opened.problem;
    EXPECT_TRUE(opened.movedTo.empty());
    EXPECT_TRUE(fs::is_directory(m_path));
    CHistory::COpened reading = CHistory::OpenForReading(m_path);
    EXPECT_EQ(reading.kind, CHistory::COpened::EProblem::kUnreadable) << reading.problem;
    EXPECT_FALSE(reading.history);
}

TEST_F(HistoryTest, FolderThatCannotBeMadeGivesAHistoryInMemory) {
    std::ofstream(m_dir + "/file") << "x";
    CHistory::COpened opened = CHistory::Open(m_dir + "/file/varto/history.sqlite");
    EXPECT_EQ(opened.kind, CHistory::COpened::EProblem::kInMemory);
    ASSERT_TRUE(opened.history);
    EXPECT_FALSE(opened.problem.empty());
    CExerciseRecord r = Record(0, kNow, "I - V", "I V");
    Store(*opened.history, r);
}

// Two programs store at the same time, each through its own connection: every row is kept, and
// so is every count of the chords.
TEST_F(HistoryTest, TwoProcessesWritingAtOnceLoseNothing) {
    OpenOk().reset();
    constexpr int kEach = 150;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(go[1]);
            char start;
            if (read(go[0], &start, 1) != 1)
                _exit(3);
            CHistory::COpened opened = CHistory::Open(m_path);
            if (opened.kind != CHistory::COpened::EProblem::kNone)
                _exit(4);
            for (int i = 0; i < kEach; ++i) {
                CExerciseRecord r = Record(child, kNow, "I - IV - V - I", "I II V I");
                std::string error;
                if (!opened.history->Store(r, error))
                    _exit(5);
            }
            opened.history.reset();
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    ASSERT_EQ(write(go[1], "gg", 2), 2); // both start together
    close(go[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto h = OpenOk();
    EXPECT_EQ(h->Count(), 2 * kEach);
    for (int topic = 0; topic < 2; ++topic) {
        const std::vector<CConfusion> c = h->Confusions(topic);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].count, kEach);
    }
}

// Eight programs that each open a history no one has made yet and store at once, round after
// round: every one of them stores into the file, and every result is there.
TEST_F(HistoryTest, EightProcessesCreatingAtOnceLoseNothing) {
    constexpr int kRounds = 25, kProcesses = 8, kEach = 5;
    int stored = 0, expected = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string path = m_dir + "/round" + std::to_string(round) + "/history.sqlite";
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int child = 0; child < kProcesses; ++child) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(go[1]);
                char start;
                if (read(go[0], &start, 1) != 1)
                    _exit(3);
                CHistory::COpened opened = CHistory::Open(path);
                if (opened.kind != CHistory::COpened::EProblem::kNone) {
                    std::fprintf(stderr, "%s\n", opened.problem.c_str());
                    _exit(4);
                }
                for (int i = 0; i < kEach; ++i) {
                    CExerciseRecord r = Record(child, kNow, "I - IV - V - I", "I II V I");
                    std::string error;
                    if (!opened.history->Store(r, error)) {
                        std::fprintf(stderr, "%s\n", error.c_str());
                        _exit(5);
                    }
                }
                opened.history.reset();
                _exit(0);
            }
            children.push_back(pid);
        }
        close(go[0]);
        const std::string start(kProcesses, 'g');
        ASSERT_EQ(write(go[1], start.data(), start.size()), ssize_t(start.size()));
        close(go[1]);
        int succeeded = 0;
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            succeeded += WEXITSTATUS(status) == 0;
        }
        CHistory::COpened opened = CHistory::OpenForReading(path);
        ASSERT_TRUE(opened.history) << opened.problem;
        stored += int(opened.history->Count());
        expected += succeeded * kEach;
        EXPECT_EQ(opened.history->Count(), succeeded * kEach) << "round " << round;
    }
    EXPECT_EQ(expected, kRounds * kProcesses * kEach);
    std::printf("%d processes x %d rounds x %d results: %d of %d stored\n", kProcesses, kRounds,
                kEach, stored, kRounds * kProcesses * kEach);
}

// Whatever bytes the terminal sent, the answer is stored as UTF-8.
TEST_F(HistoryTest, AnAnswerIsStoredAsValidUtf8) {
    CExerciseRecord r = Record(0, kNow, "I - V", "I\xFF V");
    EXPECT_EQ(r.answer, "I\xEF\xBF\xBD V");
    auto h = OpenOk();
    Store(*h, r);
    EXPECT_EQ(h->Records().at(0).answer, "I\xEF\xBF\xBD V");
}

TEST(HistoryPath, FollowsTheDataFolderOfTheUser) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/student", 1);
    setenv("XDG_DATA_HOME", "/data/me", 1);
    EXPECT_EQ(CHistory::DefaultPath(), "/data/me/varto/history.sqlite");
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(CHistory::DefaultPath(), "/home/student/.local/share/varto/history.sqlite");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(CHistory::DefaultPath(), "/home/student/.local/share/varto/history.sqlite");
    setenv("HOME", home.c_str(), 1);
    if (savedXdg)
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
}

} // namespace
} // namespace varto
