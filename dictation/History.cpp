#include "dictation/History.h"
#include "model/Settings.h"

#include "dictation/Sqlite.h"
#include "generator/HarmonyCore.h"
#include "model/Text.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace varto {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = " - ";

std::vector<std::string> SplitSymbols(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty())
        return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kSeparator, start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + kSeparator.size();
    }
    return out;
}

// The first version: one row per marked exercise.
void CreateExercises(CSqlite& db) {
    db.Exec(R"(
        CREATE TABLE exercises (
            id INTEGER PRIMARY KEY,
            time INTEGER NOT NULL,
            day INTEGER NOT NULL,
            topic INTEGER NOT NULL,
            key INTEGER NOT NULL,
            mode INTEGER NOT NULL,
            meter INTEGER NOT NULL,
            length INTEGER NOT NULL,
            random INTEGER NOT NULL,
            seed INTEGER NOT NULL,
            tempo INTEGER NOT NULL,
            weak_spots INTEGER NOT NULL,
            source TEXT NOT NULL,
            right_symbols TEXT NOT NULL,
            answer TEXT NOT NULL,
            heard_symbols TEXT NOT NULL,
            marks TEXT NOT NULL,
            right_chords INTEGER NOT NULL,
            half_points INTEGER NOT NULL,
            max_half_points INTEGER NOT NULL,
            hearings INTEGER NOT NULL,
            seconds REAL NOT NULL
        );
        CREATE INDEX exercises_by_day ON exercises (day);
        CREATE INDEX exercises_by_topic_day
            ON exercises (topic, day, half_points, max_half_points);
    )");
}

constexpr std::string_view kCountChordSql =
    "INSERT INTO chord_stats (topic, symbol, heard, count) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (topic, symbol, heard) DO UPDATE SET count = count + excluded.count";

// The second: what each chord was heard as, counted per topic, so that the confusion table and
// the weak chords need not read every exercise. Filled from the exercises already stored.
void CreateChordStats(CSqlite& db) {
    db.Exec(R"(
        CREATE TABLE chord_stats (
            topic INTEGER NOT NULL,
            symbol TEXT NOT NULL,
            heard TEXT NOT NULL,
            count INTEGER NOT NULL,
            PRIMARY KEY (topic, symbol, heard)
        ) WITHOUT ROWID;
    )");
    std::map<std::tuple<int, std::string, std::string>, std::int64_t> counts;
    CStatement rows(db, "SELECT topic, right_symbols, heard_symbols FROM exercises");
    while (rows.Step()) {
        const int topic = static_cast<int>(rows.Int(0));
        const std::vector<std::string> right = SplitSymbols(rows.Text(1));
        const std::vector<std::string> heard = SplitSymbols(rows.Text(2));
        for (std::size_t i = 0; i < right.size(); ++i)
            ++counts[{topic, right[i], i < heard.size() ? heard[i] : "?"}];
    }
    CStatement insert(db, kCountChordSql);
    for (const auto& [k, n] : counts)
        insert.Bind(1, std::get<0>(k))
            .Bind(2, std::get<1>(k))
            .Bind(3, std::get<2>(k))
            .Bind(4, n)
            .Run();
}

// The third: the style the exercise was composed in; what came before is of the rulebook's.
void AddStyle(CSqlite& db) {
    db.Exec("ALTER TABLE exercises ADD COLUMN style INTEGER NOT NULL DEFAULT 0");
}

// The fourth: the try at the exercise and whether the student gave up after it; what came
// before was a first try, not given up.
void AddTries(CSqlite& db) {
    db.Exec("ALTER TABLE exercises ADD COLUMN attempt INTEGER NOT NULL DEFAULT 1;"
            "ALTER TABLE exercises ADD COLUMN given_up INTEGER NOT NULL DEFAULT 0");
}

constexpr std::string_view kCountDaySql =
    "INSERT INTO day_stats (topic, day, exercises, right_chords, half_points, max_half_points, "
    "seconds) VALUES (?1, ?2, 1, ?3, ?4, ?5, ?6) "
    "ON CONFLICT (topic, day) DO UPDATE SET exercises = exercises + 1, "
    "right_chords = right_chords + excluded.right_chords, "
    "half_points = half_points + excluded.half_points, "
    "max_half_points = max_half_points + excluded.max_half_points, "
    "seconds = seconds + excluded.seconds";

// The fifth: the first tries summed per topic and day, so that the statistics window's chart
// and totals read a few thousand rows at most, not every exercise. Filled from the exercises
// already stored.
void AddDayStats(CSqlite& db) {
    db.Exec(R"(
        CREATE TABLE day_stats (
            topic INTEGER NOT NULL,
            day INTEGER NOT NULL,
            exercises INTEGER NOT NULL,
            right_chords INTEGER NOT NULL,
            half_points INTEGER NOT NULL,
            max_half_points INTEGER NOT NULL,
            seconds REAL NOT NULL,
            PRIMARY KEY (topic, day)
        ) WITHOUT ROWID;
        INSERT INTO day_stats
            SELECT topic, day, COUNT(*), TOTAL(right_chords), TOTAL(half_points),
                   TOTAL(max_half_points), TOTAL(seconds)
            FROM exercises WHERE attempt = 1 GROUP BY topic, day;
    )");
}

// The sixth: how the key of six sharps or six flats was written (bit 0 Ges dur rather than Fis
// dur, bit 1 dis moll rather than es moll); what came before was written Fis dur and es moll.
void AddSpelling(CSqlite& db) {
    db.Exec("ALTER TABLE exercises ADD COLUMN spelling INTEGER NOT NULL DEFAULT 0");
}

// The week a day falls in when the weeks are counted back in sevens from a day whose remainder
// by 7 is `phase`: the week's last day, the first day from `day` on with that remainder.
int WeekEnd(int day, int phase) {
    return day + ((phase - day) % 7 + 7) % 7;
}

int WeekPhase(int day) {
    return (day % 7 + 7) % 7;
}

constexpr std::string_view kCountWeekSql =
    "INSERT INTO week_stats (phase, topic, week_end, first_day, last_day, exercises, "
    "right_chords, half_points, max_half_points, seconds) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
    "ON CONFLICT (phase, topic, week_end) DO UPDATE SET "
    "first_day = MIN(first_day, excluded.first_day), "
    "last_day = MAX(last_day, excluded.last_day), "
    "exercises = exercises + excluded.exercises, "
    "right_chords = right_chords + excluded.right_chords, "
    "half_points = half_points + excluded.half_points, "
    "max_half_points = max_half_points + excluded.max_half_points, "
    "seconds = seconds + excluded.seconds";

// The seventh: the first tries summed per topic and week, so that the statistics window reads
// a year as some 50 weeks a topic rather than 365 days. The window's weeks are counted back
// from the last day with results, which moves from day to day: the weeks are kept for each of
// the seven days of the week they may end on (`phase`, the last day's remainder by 7), and the
// window reads those of one. A store adds to seven rows; every day's sums are in one week of
// each phase. The day table's index by day finds the first and the last day with results
// without reading the rest. Filled from the day sums already stored.
void AddWeekStats(CSqlite& db) {
    db.Exec(R"(
        CREATE TABLE week_stats (
            phase INTEGER NOT NULL,
            topic INTEGER NOT NULL,
            week_end INTEGER NOT NULL,
            first_day INTEGER NOT NULL,
            last_day INTEGER NOT NULL,
            exercises INTEGER NOT NULL,
            right_chords INTEGER NOT NULL,
            half_points INTEGER NOT NULL,
            max_half_points INTEGER NOT NULL,
            seconds REAL NOT NULL,
            PRIMARY KEY (phase, topic, week_end)
        ) WITHOUT ROWID;
        WITH phases (phase) AS (VALUES (0), (1), (2), (3), (4), (5), (6))
        INSERT INTO week_stats
            SELECT phase, topic, day + ((phase - day) % 7 + 7) % 7 AS week_end, MIN(day),
                   MAX(day), SUM(exercises), SUM(right_chords), SUM(half_points),
                   SUM(max_half_points), TOTAL(seconds)
            FROM phases, day_stats GROUP BY phase, topic, week_end;
        CREATE INDEX day_stats_by_day ON day_stats (day);
    )");
}

// Migration i brings a database of version i to version i + 1.
using Migration = void (*)(CSqlite&);
constexpr std::array<Migration, CHistory::kSchemaVersion> kMigrations = {
    CreateExercises, CreateChordStats, AddStyle, AddTries, AddDayStats, AddSpelling, AddWeekStats,
};

int UserVersion(CSqlite& db) {
    CStatement s(db, "PRAGMA user_version");
    return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

struct CNewerSchema {
    int version;
};

// Runs `step` again while another program holds the lock it needs, for up to the busy
// timeout. SQLite's own waiting covers most locks, but not all: switching the journal mode of a
// file another connection is creating returns BUSY at once.
template <typename F> void WhileBusy(F&& step) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(CHistory::kBusyTimeoutMs);
    for (;;) {
        try {
            step();
            return;
        } catch (const CSqliteError& e) {
            const int code = e.Code();
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
                std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Throws CSqliteError(SQLITE_CORRUPT) unless SQLite finds the file sound.
void QuickCheck(CSqlite& db) {
    CStatement check(db, "PRAGMA quick_check");
    if (!check.Step() || check.Text(0) != "ok")
        throw CSqliteError(SQLITE_CORRUPT, check.Text(0));
}

// Brings the file's schema up to date, in one transaction, so that a second program opening
// it meanwhile waits and then finds it done. Nothing is written before the version is known:
// a file of a newer Varto is left byte for byte as it is. Its soundness is checked when asked
// (after an unclean end of the program that last wrote it).
void PrepareDatabase(CSqlite& db, bool onDisk, bool checkIntegrity) {
    db.SetBusyTimeout(CHistory::kBusyTimeoutMs);
    int version = 0;
    WhileBusy([&] { version = UserVersion(db); });
    if (version > CHistory::kSchemaVersion)
        throw CNewerSchema{version};
    if (onDisk) {
        if (checkIntegrity)
            WhileBusy([&] { QuickCheck(db); });
        WhileBusy([&] {
            CStatement wal(db, "PRAGMA journal_mode = WAL");
            wal.Step();
        });
        // A commit is safe against a crash of the program; only a power cut may lose the last.
        db.Exec("PRAGMA synchronous = NORMAL");
    }
    if (version == CHistory::kSchemaVersion)
        return;
    WhileBusy([&] {
        CTransaction t(db);
        const int now = UserVersion(db); // another program may have done it meanwhile
        if (now > CHistory::kSchemaVersion)
            throw CNewerSchema{now};
        for (int v = now; v < CHistory::kSchemaVersion; ++v)
            kMigrations[static_cast<std::size_t>(v)](db);
        if (now != CHistory::kSchemaVersion)
            db.Exec("PRAGMA user_version = " + std::to_string(CHistory::kSchemaVersion));
        t.Commit();
    });
}

// What SQLite says of a file that is no sound database: the only reason to move it aside. A
// full disk, a file without permission, a lock, a failing device are no fault of the file.
bool IsDamaged(const CSqliteError& e) {
    return e.Code() == SQLITE_CORRUPT || e.Code() == SQLITE_NOTADB;
}

// The program that last wrote the file ended without closing it: its write-ahead log is still
// there (a clean close folds it into the file and removes it). Another program running now
// leaves one too; checking then costs only time.
bool EndedUncleanly(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

// The file as SQLite's URI that opens it as never changing: no lock, no log, no index.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (const char ch : path) {
        if (ch == '%' || ch == '?' || ch == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(ch) >> 4];
            uri += kHex[ch & 0xF];
        } else {
            uri += ch;
        }
    }
    return uri + "?immutable=1";
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves the file (and its write-ahead log and index, which belong to it) to a free name beside
// it; returns that name, or empty with the reason.
std::string MoveAside(const std::string& path, std::string& reason) {
    const std::string stem = path + ".corrupt-" + TimeStamp();
    std::string target = stem;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
        target = stem + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
        reason = ec.message();
        return {};
    }
    for (const char* part : {"-wal", "-shm"}) {
        std::error_code partEc;
        if (fs::exists(path + part, partEc))
            fs::rename(path + part, target + part, partEc);
    }
    return target;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return ".";
}

std::string Signs(const CChordMark& m) {
    std::string s;
    s += m.degree ? '+' : '-';
    s += m.figure ? '+' : '-';
    s += m.marks ? '+' : '-';
    return s;
}

void WriteCsvField(std::ostream& out, const std::string& text) {
    out << CsvField(ValidUtf8(text));
}

std::string UtcText(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string PointsText(std::int64_t halfPoints) {
    return std::to_string(halfPoints / 2) + (halfPoints % 2 ? ".5" : "");
}

} // namespace

void FillSettings(CExerciseRecord& record, const CExerciseSettings& exercise) {
    record.topic = exercise.topic;
    record.key = exercise.key;
    record.mode = exercise.mode;
    record.meter = exercise.meter;
    record.length = exercise.length;
    record.random = exercise.random;
    record.seed = exercise.seed;
    record.style = exercise.style;
    record.spelling = exercise.spelling;
}

void FillMarks(CExerciseRecord& record, const std::vector<CDegreeSymbol>& right,
               const std::string& answer, const std::vector<CAnswerChord>& heard,
               const CExerciseMark& mark) {
    record.rightSymbols.clear();
    record.heardSymbols.clear();
    record.marks.clear();
    for (std::size_t i = 0; i < right.size(); ++i) {
        if (i) {
            record.rightSymbols += kSeparator;
            record.heardSymbols += kSeparator;
            record.marks += ' ';
        }
        record.rightSymbols += FormatSymbol(right[i]);
        // What answered the chord in the lineup; "?" for a chord left out.
        const int a = i < mark.chords.size() ? mark.chords[i].answer : -1;
        record.heardSymbols += a >= 0 && static_cast<std::size_t>(a) < heard.size()
                                   ? FormatSymbol(heard[static_cast<std::size_t>(a)].symbol)
                                   : "?";
        record.marks += i < mark.chords.size() ? Signs(mark.chords[i]) : "---";
    }
    record.answer = ValidUtf8(answer); // stored as UTF-8 whatever the terminal sent
    record.rightChords = mark.RightChords();
    record.halfPoints = mark.halfPoints;
    record.maxHalfPoints = mark.maxHalfPoints;
    record.length = static_cast<int>(right.size());
}

int LocalDay(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    const std::int64_t shifted = time + local.tm_gmtoff;
    return static_cast<int>(shifted >= 0 ? shifted / 86400 : (shifted - 86399) / 86400);
}

std::string CHistory::DefaultPath() {
    std::string base;
    // The XDG base directory rules: a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else
        base = HomeFolder() + "/.local/share";
    return base + "/varto/history.sqlite";
}

CHistory::CHistory(std::unique_ptr<CSqlite> db, std::string path, bool readOnly)
    : m_db(std::move(db)), m_path(std::move(path)) {
    if (!readOnly)
        Prepare();
}

CHistory::~CHistory() = default;

void CHistory::Prepare() {
    m_insert = std::make_unique<CStatement>(*m_db, R"(
        INSERT INTO exercises (time, day, topic, key, mode, meter, length, random, seed, tempo,
                               weak_spots, source, right_symbols, answer, heard_symbols, marks,
                               right_chords, half_points, max_half_points, hearings, seconds,
                               style, attempt, given_up, spelling)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18,
                ?19, ?20, ?21, ?22, ?23, ?24, ?25))");
    m_countChord = std::make_unique<CStatement>(*m_db, kCountChordSql);
    m_countDay = std::make_unique<CStatement>(*m_db, kCountDaySql);
    m_countWeek = std::make_unique<CStatement>(*m_db, kCountWeekSql);
}

CHistory::COpened CHistory::Open(const std::string& path) {
    COpened out;
    auto inMemory = [&](COpened::EProblem kind, const std::string& problem) {
        auto db = std::make_unique<CSqlite>(":memory:", true);
        PrepareDatabase(*db, false, false);
        out.history.reset(new CHistory(std::move(db), {}));
        out.kind = kind;
        out.problem = problem;
        return std::move(out);
    };
    const bool unclean = EndedUncleanly(path);
    auto tryOpen = [&](bool check) {
        auto db = std::make_unique<CSqlite>(path, true);
        PrepareDatabase(*db, true, check);
        out.history.reset(new CHistory(std::move(db), path));
    };

    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        out.reason = ec.message();
        return inMemory(COpened::EProblem::kInMemory,
                        "cannot create the folder of " + path + " (" + out.reason +
                            "); results of this run will not be kept");
    }
    try {
        tryOpen(unclean);
        return out;
    } catch (const CNewerSchema& newer) {
        return inMemory(COpened::EProblem::kNewer,
                        path + " was written by a newer Varto (schema " +
                            std::to_string(newer.version) +
                            "); it is left as it is and results of this run will not be kept");
    } catch (const CSqliteError& e) {
        out.reason = e.what();
        if (!IsDamaged(e))
            return inMemory(COpened::EProblem::kInMemory,
                            "cannot use " + path + " (" + out.reason +
                                "); it is left as it is and results of this run will not be kept");
    }
    std::string why;
    out.movedTo = MoveAside(path, why);
    if (out.movedTo.empty())
        return inMemory(COpened::EProblem::kInMemory,
                        "cannot read " + path + " (" + out.reason + ") nor move it aside (" + why +
                            "); results of this run will not be kept");
    try {
        tryOpen(false);
        out.kind = COpened::EProblem::kMovedAside;
        out.problem = "cannot read " + path + " (" + out.reason + "); moved it to " + out.movedTo +
                      " and started a new history";
        return out;
    } catch (const CSqliteError& e) {
        return inMemory(COpened::EProblem::kInMemory, "cannot start a new history at " + path +
                                                          " (" + e.what() +
                                                          "); the old one is at " + out.movedTo +
                                                          "; results of this run will not be kept");
    } catch (const CNewerSchema&) {
        return inMemory(COpened::EProblem::kInMemory, "cannot start a new history at " + path +
                                                          "; results of this run will not be kept");
    }
}

CHistory::COpened CHistory::OpenForReading(const std::string& path) {
    std::error_code ec;
    // A history yet to be made, of an older schema, or damaged: as a writer opens it.
    if (!fs::exists(path, ec))
        return Open(path);
    COpened out;
    // On a full or read-only file system the shared-memory index of the log cannot be made;
    // a file whose log is empty then reads as it lies, as a file nobody changes.
    for (bool asItLies : {false, true})
        try {
            auto db = std::make_unique<CSqlite>(asItLies ? ImmutableUri(path) : path, false, true);
            db->SetBusyTimeout(kBusyTimeoutMs);
            int version = 0;
            WhileBusy([&] { version = UserVersion(*db); });
            if (version < kSchemaVersion)
                return Open(path);
            if (version > kSchemaVersion) {
                out.kind = COpened::EProblem::kNewer;
                out.problem = path + " was written by a newer Varto (schema " +
                              std::to_string(version) + "); it is left as it is";
                return out;
            }
            if (EndedUncleanly(path))
                WhileBusy([&] { QuickCheck(*db); });
            out.history.reset(new CHistory(std::move(db), path, true));
            return out;
        } catch (const CSqliteError& e) {
            if (IsDamaged(e))
                return Open(path);
            if (!asItLies && !EndedUncleanly(path) && e.Code() != SQLITE_CANTOPEN)
                continue;
            out.kind = COpened::EProblem::kUnreadable;
            out.reason = e.what();
            out.problem = "cannot read " + path + " (" + out.reason + "); it is left as it is";
            return out;
        }
    return out;
}

bool CHistory::CheckIntegrity(std::string& problem) {
    try {
        QuickCheck(*m_db);
        return true;
    } catch (const CSqliteError& e) {
        problem = e.what();
        return false;
    }
}

void CHistory::Insert(CExerciseRecord& r) {
    m_insert->Bind(1, r.time)
        .Bind(2, LocalDay(r.time))
        .Bind(3, r.topic)
        .Bind(4, r.key)
        .Bind(5, r.mode)
        .Bind(6, r.meter)
        .Bind(7, r.length)
        .Bind(8, r.random ? 1 : 0)
        .Bind(9, std::int64_t{r.seed})
        .Bind(10, r.tempo)
        .Bind(11, r.weakSpots ? 1 : 0)
        .Bind(12, r.source)
        .Bind(13, r.rightSymbols)
        .Bind(14, r.answer)
        .Bind(15, r.heardSymbols)
        .Bind(16, r.marks)
        .Bind(17, r.rightChords)
        .Bind(18, r.halfPoints)
        .Bind(19, r.maxHalfPoints)
        .Bind(20, r.hearings)
        .Bind(21, r.seconds)
        .Bind(22, r.style)
        .Bind(23, r.attempt)
        .Bind(24, r.givenUp ? 1 : 0)
        .Bind(25, (r.spelling.gesDur ? 1 : 0) | (r.spelling.disMoll ? 2 : 0))
        .Run();
    r.id = m_db->LastInsertId();
    // What was heard for what counts the first try only, as every statistic does.
    if (r.attempt != 1)
        return;
    m_countDay->Bind(1, r.topic)
        .Bind(2, LocalDay(r.time))
        .Bind(3, r.rightChords)
        .Bind(4, r.halfPoints)
        .Bind(5, r.maxHalfPoints)
        .Bind(6, r.seconds)
        .Run();
    const std::vector<std::string> right = SplitSymbols(r.rightSymbols);
    const std::vector<std::string> heard = SplitSymbols(r.heardSymbols);
    for (std::size_t i = 0; i < right.size(); ++i)
        m_countChord->Bind(1, r.topic)
            .Bind(2, right[i])
            .Bind(3, i < heard.size() ? heard[i] : std::string("?"))
            .Bind(4, 1)
            .Run();
}

void CHistory::CountWeeks(const std::vector<CExerciseRecord>& records) {
    // Summed here first: stored at once, a year of results is a few thousand weeks to add to,
    // not seven rows for each result.
    std::map<std::tuple<int, int, int>, CTopicWeek> weeks; // by phase, topic, last day
    for (const CExerciseRecord& r : records) {
        if (r.attempt != 1)
            continue;
        const int day = LocalDay(r.time);
        for (int phase = 0; phase < 7; ++phase) {
            const int end = WeekEnd(day, phase);
            auto [at, isNew] = weeks.try_emplace({phase, r.topic, end});
            CTopicWeek& w = at->second;
            if (isNew)
                w = {{r.topic, end}, day, day};
            w.firstDay = std::min(w.firstDay, day);
            w.lastDay = std::max(w.lastDay, day);
            w.sum.exercises += 1;
            w.sum.rightChords += r.rightChords;
            w.sum.halfPoints += r.halfPoints;
            w.sum.maxHalfPoints += r.maxHalfPoints;
            w.sum.seconds += r.seconds;
        }
    }
    for (const auto& [key, w] : weeks)
        m_countWeek->Bind(1, std::get<0>(key))
            .Bind(2, w.sum.topic)
            .Bind(3, w.sum.day)
            .Bind(4, w.firstDay)
            .Bind(5, w.lastDay)
            .Bind(6, w.sum.exercises)
            .Bind(7, w.sum.rightChords)
            .Bind(8, w.sum.halfPoints)
            .Bind(9, w.sum.maxHalfPoints)
            .Bind(10, w.sum.seconds)
            .Run();
}

bool CHistory::Store(CExerciseRecord& record, std::string& error) {
    std::vector<CExerciseRecord> one = {record};
    if (!Store(one, error))
        return false;
    record.id = one[0].id;
    return true;
}

bool CHistory::Store(std::vector<CExerciseRecord>& records, std::string& error) {
    if (!m_insert) {
        error = "the history is open for reading only";
        return false;
    }
    try {
        CTransaction t(*m_db);
        for (CExerciseRecord& r : records)
            Insert(r);
        CountWeeks(records);
        t.Commit();
        CountDays(records);
        m_sums.reset();
        return true;
    } catch (const CSqliteError& e) {
        m_insert->Reset();
        m_countChord->Reset();
        m_countDay->Reset();
        m_countWeek->Reset();
        for (CExerciseRecord& r : records)
            r.id = 0; // rolled back: none of them is stored
        error = e.what();
        return false;
    }
}

bool CHistory::MarkGivenUp(std::int64_t id, std::string& error) {
    try {
        CStatement s(*m_db, "UPDATE exercises SET given_up = 1 WHERE id = ?1");
        s.Bind(1, id).Run();
        return true;
    } catch (const CSqliteError& e) {
        error = e.what();
        return false;
    }
}

std::vector<CExerciseRecord> CHistory::Records() {
    std::vector<CExerciseRecord> out;
    ForEachRecord([&](const CExerciseRecord& r) {
        out.push_back(r);
        return true;
    });
    return out;
}

void CHistory::ForEachRecord(const std::function<bool(const CExerciseRecord&)>& visit) {
    CStatement s(*m_db, R"(
        SELECT id, time, topic, key, mode, meter, length, random, seed, tempo, weak_spots, source,
               right_symbols, answer, heard_symbols, marks, right_chords, half_points,
               max_half_points, hearings, seconds, style, attempt, given_up, spelling
        FROM exercises ORDER BY id)");
    CExerciseRecord r;
    while (s.Step()) {
        r.id = s.Int(0);
        r.time = s.Int(1);
        r.topic = static_cast<int>(s.Int(2));
        r.key = static_cast<int>(s.Int(3));
        r.mode = static_cast<int>(s.Int(4));
        r.meter = static_cast<int>(s.Int(5));
        r.length = static_cast<int>(s.Int(6));
        r.random = s.Int(7) != 0;
        r.seed = static_cast<std::uint32_t>(s.Int(8));
        r.tempo = static_cast<int>(s.Int(9));
        r.weakSpots = s.Int(10) != 0;
        r.source = s.Text(11);
        r.rightSymbols = s.Text(12);
        r.answer = s.Text(13);
        r.heardSymbols = s.Text(14);
        r.marks = s.Text(15);
        r.rightChords = static_cast<int>(s.Int(16));
        r.halfPoints = static_cast<int>(s.Int(17));
        r.maxHalfPoints = static_cast<int>(s.Int(18));
        r.hearings = static_cast<int>(s.Int(19));
        r.seconds = s.Double(20);
        r.style = static_cast<int>(s.Int(21));
        r.attempt = static_cast<int>(s.Int(22));
        r.givenUp = s.Int(23) != 0;
        r.spelling.gesDur = (s.Int(24) & 1) != 0;
        r.spelling.disMoll = (s.Int(24) & 2) != 0;
        if (!visit(r))
            return;
    }
}

std::int64_t CHistory::DataVersion() {
    if (!m_dataVersion)
        m_dataVersion = std::make_unique<CStatement>(*m_db, "PRAGMA data_version");
    const std::int64_t version = m_dataVersion->Step() ? m_dataVersion->Int(0) : 0;
    m_dataVersion->Reset();
    return version;
}

// A year of practice is some 4 000 rows: kept, as the statistics window reads them again at
// each result stored while it is open over a few months of results.
std::vector<CTopicDay> CHistory::AccuracyByTopicAndDay() {
    const std::int64_t version = DataVersion();
    if (m_days && version == m_daysVersion)
        return *m_days;
    std::vector<CTopicDay> out;
    CStatement s(*m_db, R"(
        SELECT topic, day, exercises, half_points, max_half_points, right_chords, seconds
        FROM day_stats ORDER BY topic, day)");
    while (s.Step())
        out.push_back({static_cast<int>(s.Int(0)), static_cast<int>(s.Int(1)),
                       static_cast<int>(s.Int(2)), s.Int(3), s.Int(4), s.Int(5), s.Double(6)});
    m_days = out;
    m_daysVersion = version;
    return out;
}

void CHistory::CountDays(const std::vector<CExerciseRecord>& records) {
    if (!m_days)
        return;
    std::vector<CTopicDay>& days = *m_days;
    for (const CExerciseRecord& r : records) {
        if (r.attempt != 1)
            continue;
        const int day = LocalDay(r.time);
        auto at = std::lower_bound(days.begin(), days.end(), std::pair{r.topic, day},
                                   [](const CTopicDay& d, const std::pair<int, int>& key) {
                                       return std::pair{d.topic, d.day} < key;
                                   });
        if (at == days.end() || at->topic != r.topic || at->day != day)
            at = days.insert(at, CTopicDay{r.topic, day});
        at->exercises += 1;
        at->rightChords += r.rightChords;
        at->halfPoints += r.halfPoints;
        at->maxHalfPoints += r.maxHalfPoints;
        at->seconds += r.seconds;
    }
}

// Over a year, some 50 weeks a topic (of the phase of the last day) and the last week's days:
// a sixth of the rows of every day, read at the window's first opening in a session.
CDaySums CHistory::DaySums(int fromDay, int weeklySpan) {
    const std::int64_t version = DataVersion();
    if (m_sums && m_sums->version == version && m_sums->fromDay == fromDay &&
        m_sums->weeklySpan == weeklySpan)
        return m_sums->sums;
    CDaySums out;
    // The first and the last day from the ends of the index by day; both 0 (NULL) when there
    // are none.
    CStatement range(*m_db, "SELECT (SELECT MIN(day) FROM day_stats), "
                            "(SELECT MAX(day) FROM day_stats)");
    if (range.Step()) {
        out.firstDay = static_cast<int>(range.Int(0));
        out.lastDay = static_cast<int>(range.Int(1));
    }
    if (out.lastDay - out.firstDay < weeklySpan) {
        out.days = AccuracyByTopicAndDay();
    } else {
        CStatement weeks(*m_db, R"(
            SELECT topic, week_end, first_day, last_day, exercises, half_points, max_half_points,
                   right_chords, seconds
            FROM week_stats WHERE phase = ?1)");
        weeks.Bind(1, WeekPhase(out.lastDay));
        while (weeks.Step())
            out.weeks.push_back({{static_cast<int>(weeks.Int(0)), static_cast<int>(weeks.Int(1)),
                                  static_cast<int>(weeks.Int(4)), weeks.Int(5), weeks.Int(6),
                                  weeks.Int(7), weeks.Double(8)},
                                 static_cast<int>(weeks.Int(2)),
                                 static_cast<int>(weeks.Int(3))});
        // The last days of each topic that has weeks, each a stretch of the table's own order.
        CStatement days(*m_db, R"(
            SELECT day, exercises, half_points, max_half_points, right_chords, seconds
            FROM day_stats WHERE topic = ?1 AND day >= ?2)");
        for (std::size_t i = 0; i < out.weeks.size(); ++i) {
            const int topic = out.weeks[i].sum.topic;
            if (i + 1 < out.weeks.size() && out.weeks[i + 1].sum.topic == topic)
                continue; // from the topic's last week only
            if (out.weeks[i].lastDay < fromDay)
                continue;
            days.Bind(1, topic).Bind(2, fromDay);
            while (days.Step())
                out.days.push_back({topic, static_cast<int>(days.Int(0)),
                                    static_cast<int>(days.Int(1)), days.Int(2), days.Int(3),
                                    days.Int(4), days.Double(5)});
            days.Reset();
        }
    }
    m_sums = CKeptSums{out, version, fromDay, weeklySpan};
    return out;
}

CTotals CDaySums::Total() const {
    if (weeks.empty())
        return SumDays(days, std::numeric_limits<int>::min());
    CTotals t;
    for (const CTopicWeek& w : weeks) {
        t.exercises += w.sum.exercises;
        t.rightChords += w.sum.rightChords;
        t.halfPoints += w.sum.halfPoints;
        t.maxHalfPoints += w.sum.maxHalfPoints;
        t.seconds += w.sum.seconds;
    }
    t.chords = t.maxHalfPoints / 4; // two points a chord
    return t;
}

CTotals SumDays(const std::vector<CTopicDay>& days, int firstDay) {
    CTotals t;
    for (const CTopicDay& d : days) {
        if (d.day < firstDay)
            continue;
        t.exercises += d.exercises;
        t.rightChords += d.rightChords;
        t.halfPoints += d.halfPoints;
        t.maxHalfPoints += d.maxHalfPoints;
        t.seconds += d.seconds;
    }
    t.chords = t.maxHalfPoints / 4; // two points a chord
    return t;
}

std::vector<CConfusion> CHistory::Confusions(int topic, std::size_t limit) {
    std::vector<CConfusion> out;
    CStatement s(*m_db, R"(
        SELECT symbol, heard, SUM(count) AS n FROM chord_stats
        WHERE symbol <> heard AND (?1 < 0 OR topic = ?1)
        GROUP BY symbol, heard ORDER BY n DESC, symbol, heard
        LIMIT ?2)");
    s.Bind(1, topic).Bind(2, limit ? static_cast<std::int64_t>(limit) : std::int64_t{-1});
    while (s.Step())
        out.push_back({s.Text(0), s.Text(1), s.Int(2)});
    return out;
}

CTotals CHistory::Totals(int firstDay) {
    // The sums per topic and day: all of them a plain scan of a table of a few thousand rows
    // at most, the last days through the index by day (which for all of them would look every
    // row up again).
    const bool all = firstDay == std::numeric_limits<int>::min();
    CStatement s(*m_db, std::string(R"(
        SELECT TOTAL(exercises), TOTAL(max_half_points) / 4, TOTAL(right_chords),
               TOTAL(half_points), TOTAL(max_half_points), TOTAL(seconds)
        FROM day_stats)") + (all ? "" : " WHERE day >= ?1"));
    if (!all)
        s.Bind(1, firstDay);
    CTotals t;
    if (s.Step()) {
        t.exercises = static_cast<std::int64_t>(s.Double(0));
        t.chords = static_cast<std::int64_t>(s.Double(1));
        t.rightChords = static_cast<std::int64_t>(s.Double(2));
        t.halfPoints = static_cast<std::int64_t>(s.Double(3));
        t.maxHalfPoints = static_cast<std::int64_t>(s.Double(4));
        t.seconds = s.Double(5);
    }
    return t;
}

std::vector<CDegreeSymbol> CHistory::WeakChords(int topic, std::size_t count) {
    std::vector<CDegreeSymbol> out;
    CStatement s(*m_db, R"(
        SELECT symbol, SUM(CASE WHEN heard <> symbol THEN count ELSE 0 END) AS wrong,
               SUM(count) AS heard_in_all
        FROM chord_stats WHERE topic = ?1
        GROUP BY symbol HAVING wrong > 0
        ORDER BY wrong DESC, CAST(wrong AS REAL) / heard_in_all DESC, symbol)");
    s.Bind(1, topic);
    while (out.size() < count && s.Step()) {
        const CDegreeSymbol symbol = ParseSymbol(s.Text(0));
        if (symbol.Readable())
            out.push_back(symbol);
    }
    return out;
}

std::int64_t CHistory::Count() {
    CStatement s(*m_db, "SELECT COUNT(*) FROM exercises");
    return s.Step() ? s.Int(0) : 0;
}

void CHistory::WriteCsv(std::ostream& out) {
    out << "id,time,topic,key,mode,meter,length,random,seed,tempo,weak_spots,source,right,"
           "answer,heard,marks,right_chords,points,max_points,hearings,seconds,style,attempt,"
           "given_up\n";
    for (const CExerciseRecord& r : Records()) {
        out << r.id << ',' << UtcText(r.time) << ',' << r.topic + 1 << ',' << r.key << ','
            << (r.mode ? "moll" : "dur") << ',' << MeterName(r.meter) << ',' << r.length << ','
            << (r.random ? 1 : 0) << ',' << r.seed << ',' << r.tempo << ',' << (r.weakSpots ? 1 : 0)
            << ',';
        WriteCsvField(out, r.source);
        out << ',';
        WriteCsvField(out, r.rightSymbols);
        out << ',';
        WriteCsvField(out, r.answer);
        out << ',';
        WriteCsvField(out, r.heardSymbols);
        out << ',' << r.marks << ',' << r.rightChords << ',' << PointsText(r.halfPoints) << ','
            << PointsText(r.maxHalfPoints) << ',' << r.hearings << ',' << r.seconds << ','
            << StyleName(r.style) << ',' << r.attempt << ',' << (r.givenUp ? 1 : 0) << '\n';
    }
}

} // namespace varto
