// How long varto-cli takes from exec to exit, against a C++ hello world timed in the same run,
// one after the other in every iteration: `generate` should stay within 1.6 times the hello
// world, `grade` and `check` of one small file within 2.5 times (the counter `ratio`). Most of
// a short command's time is the dynamic loader's: every library linked into the program is
// mapped and relocated at start, which is why the heavy ones are modules loaded at first use.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double RunSeconds(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    // check exits 1 for findings: a run that ends at all counts.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

// A small student's file: the MusicXML of a seeded seven-chord exercise.
const std::string& SmallScore() {
    static const std::string path = [] {
        std::string p = "/tmp/varto-startup-bench-" + std::to_string(getpid()) + ".musicxml";
        RunSeconds({VARTO_CLI, "generate", "--seed", "1", "--format", "musicxml", "-o", p});
        std::atexit([] { std::remove(SmallScore().c_str()); });
        return p;
    }();
    return path;
}

void Startup(benchmark::State& state, std::vector<std::string> command) {
    const std::vector<std::string> hello = {VARTO_HELLO};
    double helloTotal = 0;
    double commandTotal = 0;
    for (auto _ : state) {
        const double h = RunSeconds(hello);
        const double c = RunSeconds(command);
        if (h < 0 || c < 0) {
            state.SkipWithError("a process did not run");
            return;
        }
        helloTotal += h;
        commandTotal += c;
        state.SetIterationTime(c);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hello_ms"] = helloTotal / n * 1e3;
    state.counters["command_ms"] = commandTotal / n * 1e3;
    state.counters["ratio"] = commandTotal / helloTotal;
}

void BM_StartHello(benchmark::State& state) {
    Startup(state, {VARTO_HELLO});
}
BENCHMARK(BM_StartHello)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StartGenerate(benchmark::State& state) {
    Startup(state, {VARTO_CLI, "generate", "--seed", "1"});
}
BENCHMARK(BM_StartGenerate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StartGrade(benchmark::State& state) {
    Startup(state, {VARTO_CLI, "grade", "--seed", "1", "--answer", "I - IV - V7 - I"});
}
BENCHMARK(BM_StartGrade)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StartCheck(benchmark::State& state) {
    Startup(state, {VARTO_CLI, "check", SmallScore()});
}
BENCHMARK(BM_StartCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StartCheckNotes(benchmark::State& state) {
    Startup(state, {VARTO_CLI, "check", "--notes",
                    "C3 G3 E4 C5 | F3 A3 F4 C5 | G3 B3 D4 G4 | C3 G3 E4 C5"});
}
BENCHMARK(BM_StartCheckNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
