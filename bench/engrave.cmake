# Worksheets: composing and printing a class's set with its answer key.
add_executable(bench_worksheet ${CMAKE_CURRENT_LIST_DIR}/WorksheetBench.cpp)
target_link_libraries(bench_worksheet PRIVATE varto_engrave varto_generator benchmark::benchmark)
varto_warnings(bench_worksheet)
