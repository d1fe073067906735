# The grand staff that shows the progression in the window.
target_sources(varto_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/StaffView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StaffView.h
)
