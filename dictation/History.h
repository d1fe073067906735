// The student's history of marked dictations, kept in an SQLite database in the user's data
// folder, and the statistics drawn from it.
//
// Several programs may write at once (two windows, the window and the command line): every
// write is one transaction that takes the database's write lock at once, waiting for another
// writer for up to kBusyTimeoutMs, and the database runs in write-ahead-log mode so that
// readers never wait for writers.
#pragma once

#include "dictation/Answer.h"
#include "dictation/Marking.h"
#include "generator/HarmonyCore.h"
#include "model/Settings.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varto {

class CSqlite;
class CStatement;

// One marked exercise as it is stored.
struct CExerciseRecord {
    std::int64_t id = 0;   // given by Store
    std::int64_t time = 0; // when it was marked, seconds since 1970 (UTC)
    // The settings it was composed with.
    int topic = kTopicSetting.initial; // topic index 0..11
    int key = 0;                       // tonic pitch class
    int mode = 0;
    int meter = 0;
    int length = 0;
    bool random = false;
    std::uint32_t seed = 0;
    int tempo = kTempoSetting.initial;
    int style = 0;          // kStyleRulebook or kStyleStrict
    CKeyChoice spelling;    // how a key of six sharps or six flats was written
    bool weakSpots = false; // composed to contain a chord often got wrong
    std::string source;     // the program that asked: "window", "quiz"
    // The exercise and its marks.
    std::string rightSymbols; // "I - IV6 - V7 - I"
    std::string answer;       // as typed
    std::string heardSymbols; // what answered each chord in the lineup, "?" for one left out
    std::string marks;        // per chord three signs, + right or - wrong, for degree, figure,
                              // marks: "+++ +-+ ---"
    int rightChords = 0;
    int halfPoints = 0;
    int maxHalfPoints = 0;
    int hearings = 0;     // times the progression or one of its chords was played
    double seconds = 0.0; // from the first hearing to the check
    int attempt = 1;      // the student's try at this exercise, 1 the first; only the first
                          // counts in the statistics
    bool givenUp = false; // the student asked for the progression after this try

    bool operator==(const CExerciseRecord&) const = default;
};

// Fills the settings of a record from the exercise's settings, as the window and the command
// line compose them. The key's spelling is not kept: it changes how the exercise is written,
// not what it is.
void FillSettings(CExerciseRecord& record, const CExerciseSettings& exercise);

// Fills the exercise and marks of a record (not the settings, time and hearings).
void FillMarks(CExerciseRecord& record, const std::vector<CDegreeSymbol>& right,
               const std::string& answer, const std::vector<CAnswerChord>& heard,
               const CExerciseMark& mark);

// The day of a moment in the local time zone, counted from 1 January 1970.
int LocalDay(std::int64_t time);

// The first tries of one topic on one day, summed.
struct CTopicDay {
    int topic = 0;
    int day = 0; // LocalDay
    int exercises = 0;
    std::int64_t halfPoints = 0;
    std::int64_t maxHalfPoints = 0;
    std::int64_t rightChords = 0;
    double seconds = 0.0;
    double Accuracy() const {
        return maxHalfPoints ? static_cast<double>(halfPoints) / static_cast<double>(maxHalfPoints)
                             : 0.0;
    }
};

// A chord answered as another: "II6 heard as IV", `count` times.
struct CConfusion {
    std::string right;
    std::string heard; // "?" for a chord left out or unreadable
    std::int64_t count = 0;
};

struct CTotals {
    std::int64_t exercises = 0;
    std::int64_t chords = 0;
    std::int64_t rightChords = 0;
    std::int64_t halfPoints = 0;
    std::int64_t maxHalfPoints = 0;
    double seconds = 0.0;
    double Accuracy() const {
        return maxHalfPoints ? static_cast<double>(halfPoints) / static_cast<double>(maxHalfPoints)
                             : 0.0;
    }
};

// The totals of the days from `firstDay` on, summed from the rows of AccuracyByTopicAndDay or
// of DaySums: the statistics window reads the sums once for its chart and its three totals.
CTotals SumDays(const std::vector<CTopicDay>& days, int firstDay);

// The first tries of one topic in one week, summed: `sum.day` is the week's last day.
struct CTopicWeek {
    CTopicDay sum;
    int firstDay = 0; // the first and the last of its days with results
    int lastDay = 0;
};

// What the statistics window shows: the sums per topic and day while the days with results
// span a few months; over a longer time the sums per topic and week, the weeks counted back in
// sevens from the last day with results (the week of the last day ends on it), and the day
// sums of the last days only, for the totals of today and of the last seven days.
struct CDaySums {
    int firstDay = 0; // the first and the last day with results; both 0 when there are none
    int lastDay = 0;
    // By topic and then day: every day, or, when `weeks` are given, the days from the first
    // day asked for on.
    std::vector<CTopicDay> days;
    // By topic and then week; empty while the days span less than the span asked for.
    std::vector<CTopicWeek> weeks;
    // The totals of all time.
    CTotals Total() const;
};

class CHistory {
public:
    static constexpr int kSchemaVersion = 7;
    static constexpr int kBusyTimeoutMs = 15000;
    static constexpr int kAllTopics = -1;

    // Where the history lives: $XDG_DATA_HOME/varto/history.sqlite, by default
    // ~/.local/share/varto/history.sqlite.
    static std::string DefaultPath();

    struct COpened;
    // Opens the history at `path`, creating the file and its folder as needed and bringing an
    // older schema up to date. A file that is not a readable database of ours is moved aside
    // (to "<path>.corrupt-<date>-<time>") and a new one started; when even that fails, the
    // history lives in memory for this run. Either way `problem` says what happened, for the
    // user, and a history is returned: the program always starts. Throws CSqliteMissing only
    // when SQLite's module is not installed.
    static COpened Open(const std::string& path);

    // Opens an existing history for reading only: it takes no write lock, so a writer never
    // keeps it waiting, and it changes nothing. A history not there yet, of an older schema or
    // damaged is opened as Open does; one that cannot be read gives no history and the
    // problem (kUnreadable, or kNewer).
    static COpened OpenForReading(const std::string& path);

    ~CHistory();
    CHistory(const CHistory&) = delete;
    CHistory& operator=(const CHistory&) = delete;

    // The file in use; empty when the history lives in memory.
    const std::string& Path() const { return m_path; }

    // Stores a record (its id is set); false with the reason when it could not be written.
    bool Store(CExerciseRecord& record, std::string& error);
    // Stores several records in one transaction: all of them or, on failure, none.
    bool Store(std::vector<CExerciseRecord>& records, std::string& error);
    // Marks the stored record `id` as the try after which the student gave up.
    bool MarkGivenUp(std::int64_t id, std::string& error);

    // Every stored record, oldest first.
    std::vector<CExerciseRecord> Records();
    // The same one at a time, without holding them all; `visit` returns false to stop.
    void ForEachRecord(const std::function<bool(const CExerciseRecord&)>& visit);
    // SQLite's quick check of the whole file; false with what it found. Opening checks only a
    // file whose last writer ended uncleanly.
    bool CheckIntegrity(std::string& problem);
    // The statistics count each exercise once, by its first try.
    // The sums per topic and day, by topic and then day. Read from the file once and kept:
    // this history's own stores bring them up to date, and they are read again after another
    // program (another window, a quiz) has written the file.
    std::vector<CTopicDay> AccuracyByTopicAndDay();
    // The sums the statistics window shows (CDaySums): by week when the days with results span
    // `weeklySpan` days or more, and then the days from `fromDay` on. Kept as AccuracyByTopicAndDay
    // keeps its sums, and read again after any store.
    CDaySums DaySums(int fromDay, int weeklySpan);
    // Chords answered as other chords, the most frequent first; `limit` 0 for all.
    std::vector<CConfusion> Confusions(int topic = kAllTopics, std::size_t limit = 0);
    // Totals of the exercises of the days from `firstDay` (LocalDay) on.
    CTotals Totals(int firstDay = std::numeric_limits<int>::min());
    // The chords most often got wrong at the topic, the most frequent first (ties: the larger
    // share of wrong answers first).
    std::vector<CDegreeSymbol> WeakChords(int topic, std::size_t count = 3);
    // Every record as comma-separated values with a header line.
    void WriteCsv(std::ostream& out);

    // The number of stored exercises.
    std::int64_t Count();

private:
    CHistory(std::unique_ptr<CSqlite> db, std::string path, bool readOnly = false);
    void Prepare();
    void Insert(CExerciseRecord& record);
    // The stored first tries added to the day sums kept, as the day table's own count adds
    // them.
    void CountDays(const std::vector<CExerciseRecord>& records);
    // The first tries of records being stored added to the week sums in the file.
    void CountWeeks(const std::vector<CExerciseRecord>& records);
    // SQLite's count of the changes other connections made to the file.
    std::int64_t DataVersion();
    std::unique_ptr<CSqlite> m_db;
    std::string m_path;
    std::unique_ptr<CStatement> m_insert;
    std::unique_ptr<CStatement> m_countChord;
    std::unique_ptr<CStatement> m_countDay;
    std::unique_ptr<CStatement> m_countWeek;
    std::unique_ptr<CStatement> m_dataVersion;
    // The day table as last read, at the data version then; empty until it is first read.
    std::optional<std::vector<CTopicDay>> m_days;
    std::int64_t m_daysVersion = 0;
    // DaySums as last read, for the days and span asked then, at the data version then.
    struct CKeptSums {
        CDaySums sums;
        std::int64_t version = 0;
        int fromDay = 0;
        int weeklySpan = 0;
    };
    std::optional<CKeptSums> m_sums;
};

struct CHistory::COpened {
    enum class EProblem {
        kNone,
        kMovedAside, // the file could not be used; it is at `movedTo`, a new one is in use
        kInMemory,   // no file could be used at all; nothing is kept after this run
        kNewer,      // the file belongs to a newer Varto; it is left alone, memory is used
        kUnreadable, // (OpenForReading) the file is there but cannot be read; no history
    };
    std::unique_ptr<CHistory> history; // null only from OpenForReading
    EProblem kind = EProblem::kNone;
    std::string problem; // empty when all went well; else a sentence for the user (English)
    std::string movedTo; // where an unusable file was moved, when it was
    std::string reason;  // SQLite's or the file system's own words
};

} // namespace varto
