# A MIDI keyboard's chord named in the window's key: the input chooser and the chord's symbol
# below the sequence box. Built with the checker (whose recognition it uses); the dialog attaches
# it when VARTO_HAVE_KEYBOARD_PANEL is defined.
if(TARGET varto_checker)
    target_sources(varto_app PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/KeyboardPanel.cpp
        ${CMAKE_CURRENT_LIST_DIR}/KeyboardPanel.h
    )
    target_link_libraries(varto_app PUBLIC varto_checker)
    target_compile_definitions(varto_app PUBLIC VARTO_HAVE_KEYBOARD_PANEL)
endif()
