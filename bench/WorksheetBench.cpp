// A worksheet for a class: 20 exercises of 12 chords composed, then the student's sheet and the
// answer key written as PDF files (the target: under a second for the whole). The second
// benchmark draws only, from exercises composed beforehand.
#include "engrave/Worksheet.h"
#include "generator/HarmonyCore.h"
#include "model/Random.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>

#include <string>

namespace {

using namespace varto;

CWorksheet Compose(int count, int length, std::uint32_t seed) {
    CWorksheet sheet;
    sheet.kind = EWorksheetKind::Bass;
    sheet.title = "Контрольная работа";
    sheet.topicName = "12 - Полная диатоника";
    for (int i = 0; i < count; ++i) {
        CHarmonyCore core;
        core.m_nLength = static_cast<std::int16_t>(length);
        Srand(seed + static_cast<std::uint32_t>(i));
        core.ComposeProgression();
        sheet.exercises.push_back(
            {core.m_progression, nullptr, 0, seed + static_cast<std::uint32_t>(i)});
    }
    return sheet;
}

void Write(const CWorksheet& sheet) {
    const std::string folder = QDir::tempPath().toStdString();
    std::string error;
    if (!WriteWorksheetPdf(folder + "/varto-bench-sheet.pdf", sheet, false, error) ||
        !WriteWorksheetPdf(folder + "/varto-bench-key.pdf", sheet, true, error))
        throw std::runtime_error(error);
}

void BM_WorksheetWithAnswerKey(benchmark::State& state) {
    std::uint32_t seed = 1;
    for (auto _ : state) {
        Write(Compose(20, 12, seed));
        seed += 20;
    }
}
BENCHMARK(BM_WorksheetWithAnswerKey)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorksheetDrawingOnly(benchmark::State& state) {
    const CWorksheet sheet = Compose(20, 12, 1);
    for (auto _ : state)
        Write(sheet);
}
BENCHMARK(BM_WorksheetDrawingOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
