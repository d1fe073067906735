# Harmonic dictation in the window: the answer line, the palette, the marks, the statistics
# window (Qt Charts); the dialog attaches it when VARTO_HAVE_DICTATION is defined.
find_package(Qt6 REQUIRED COMPONENTS Charts)
target_sources(varto_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DictationPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DictationPanel.h
)
if(VARTO_WITH_HISTORY)
    target_sources(varto_app PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/StatisticsDialog.cpp
        ${CMAKE_CURRENT_LIST_DIR}/StatisticsDialog.h
    )
endif()
target_link_libraries(varto_app PUBLIC varto_dictation Qt6::Charts)
target_compile_definitions(varto_app PUBLIC VARTO_HAVE_DICTATION)
