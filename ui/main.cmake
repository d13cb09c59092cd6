target_sources(tarvik_ui PRIVATE
    Unit1.cpp
    Unit1.h
    ${PROJECT_SOURCE_DIR}/resources/Unit1.ui
)

# The icon is the program's resource MAINICON: the application object and the
# main window both take it from there.
set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/Tarvik-icon.png
    PROPERTIES QT_RESOURCE_ALIAS MAINICON)
qt_add_resources(tarvik_ui "main"
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/resources
    FILES
        ${PROJECT_SOURCE_DIR}/resources/Image1.png
        ${PROJECT_SOURCE_DIR}/resources/Tarvik-icon.png
)

qt_add_executable(Tarvik Tarvik.cpp)
target_link_libraries(Tarvik PRIVATE tarvik_ui)
set_target_properties(Tarvik PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# Draws the main window's picture and the icon; run by hand when they are to
# change (see tools/main_pictures.cpp).
add_executable(main_pictures EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tools/main_pictures.cpp)
target_link_libraries(main_pictures PRIVATE Qt6::Gui)
