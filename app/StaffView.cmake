# The grand staff that shows the progression in the window, and the export of the progression
# from there; the dialog attaches them when VARTO_HAVE_STAFF_VIEW is defined.
target_sources(varto_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/StaffView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StaffView.h
    ${CMAKE_CURRENT_LIST_DIR}/StaffPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StaffPanel.h
    ${CMAKE_CURRENT_LIST_DIR}/StaffOverlay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StaffOverlay.h
)
target_compile_definitions(varto_app PUBLIC VARTO_HAVE_STAFF_VIEW)
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
target_link_libraries(varto_app PUBLIC Qt6::PrintSupport)
