# "Проверить..." and the findings below the sequence box: a student's file checked in the window.
# The dialog attaches them when VARTO_HAVE_CHECK_PANEL is defined.
if(TARGET varto_checker AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/StaffView.cmake)
    target_sources(varto_app PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/CheckPanel.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CheckPanel.h
    )
    target_link_libraries(varto_app PUBLIC varto_checker)
    target_compile_definitions(varto_app PUBLIC VARTO_HAVE_CHECK_PANEL)
endif()
