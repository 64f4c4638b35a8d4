# The desktop side of the library (Qt): the main window, the desktop host, the library's
# start-up in the desktop program. Included only when Qt is built.
add_library(orvek_gui STATIC
    DesktopHost.cpp
    DesktopLibrary.cpp
    OrvekForm.cpp
    StatusPanels.cpp
)
target_include_directories(orvek_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orvek_gui PUBLIC orvek_library orvek_animation_gui Qt6::Widgets)
orvek_target_warnings(orvek_gui)

# The program around a model: application, library, views, message loop.
add_library(orvek_desktop STATIC DesktopProgram.cpp)
target_link_libraries(orvek_desktop PUBLIC orvek_gui orvek_views)
orvek_target_warnings(orvek_desktop)
