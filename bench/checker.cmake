# Reading and judging a student's work, and naming one chord.
varto_bench(bench_checker CheckerBench.cpp LIBS varto_checker)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
target_link_libraries(bench_checker PRIVATE PkgConfig::BENCH_PUGIXML)
# check --fix: the nearest correction of every finding of a 16-chord exercise with three faults.
varto_bench(bench_mend MendBench.cpp LIBS varto_checker)
