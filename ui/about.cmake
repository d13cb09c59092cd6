target_sources(tarvik_ui PRIVATE
    Unit2.cpp
    Unit2.h
    ${PROJECT_SOURCE_DIR}/resources/Unit2.ui
)
qt_add_resources(tarvik_ui "about"
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/resources
    FILES
        ${PROJECT_SOURCE_DIR}/resources/about-resistors.png
        ${PROJECT_SOURCE_DIR}/resources/about-photo.png
)

# Draws the two pictures above; run by hand when they are to change
# (see tools/about_pictures.cpp).
add_executable(about_pictures EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tools/about_pictures.cpp)
target_link_libraries(about_pictures PRIVATE Qt6::Gui)
