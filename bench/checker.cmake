# Reading and judging a student's work, and naming one chord.
varto_bench(bench_checker CheckerBench.cpp LIBS varto_checker)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
target_link_libraries(bench_checker PRIVATE PkgConfig::BENCH_PUGIXML)
