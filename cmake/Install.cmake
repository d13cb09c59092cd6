# What `cmake --install` puts on a Linux desktop, and the Debian package made
# from it by CPack. Every piece is guarded, so that the build goes on while a
# piece is still missing; the staged-install test says which one.
include(GNUInstallDirs)

# Where the project is published. The screenshot in the AppStream file has to
# be a web address (software centres fetch it), so it points at the README's
# picture in the published repository.
set(TARVIK_HOMEPAGE "https://github.com/tarvik/tarvik"
    CACHE STRING "Home page of Tarvik, named in the AppStream file and the Debian package")
set(TARVIK_SCREENSHOT_URL "${TARVIK_HOMEPAGE}/raw/main/docs/screenshot.png")
set(TARVIK_PACKAGE_MAINTAINER "Tarvik developers"
    CACHE STRING "Maintainer field of the Debian package")

set(TARVIK_APPSTREAM_ID io.github.tarvik.Tarvik)
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)

if(TARGET Tarvik)
    # Our own libraries are static and the rest are the system's: the
    # installed program needs no library search path of its own (Qt's
    # project setup would give it $ORIGIN/../lib).
    set_target_properties(Tarvik PROPERTIES INSTALL_RPATH "")
    install(TARGETS Tarvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The media layer looks for the tune in ../share/tarvik beside the program.
# It is written into the build tree while building.
if(DEFINED TARVIK_TUNE)
    install(FILES ${TARVIK_TUNE} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvik)
endif()

install(FILES ${_packaging}/tarvik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${_packaging}/${TARVIK_APPSTREAM_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${TARVIK_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TARVIK_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon in the hicolor theme, drawn at each size by the same program that
# draws the window icon, from the same shapes; the scalable one is its SVG
# output on a square page.
if(TARGET main_pictures)
    set(_icons ${CMAKE_BINARY_DIR}/packaging/icons)
    # The drawing program may be built with the sanitizers; a leak report at
    # its exit must not stop the build.
    set(_draw ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
        $<TARGET_FILE:main_pictures>)
    set(_icon_files)
    foreach(_size 32 48 128)
        set(_png ${_icons}/${_size}x${_size}/tarvik.png)
        add_custom_command(OUTPUT ${_png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_icons}/${_size}x${_size}
            COMMAND ${_draw} --icon ${_size} ${_png}
            DEPENDS main_pictures
            COMMENT "Drawing the ${_size} x ${_size} icon"
            VERBATIM)
        install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
        list(APPEND _icon_files ${_png})
    endforeach()
    set(_svg ${_icons}/scalable/tarvik.svg)
    add_custom_command(OUTPUT ${_svg}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_icons}/scalable
        COMMAND ${_draw} --icon-svg ${_icons}/drawing.svg
        COMMAND ${CMAKE_COMMAND} -DIN=${_icons}/drawing.svg -DOUT=${_svg} -P ${_packaging}/square-svg.cmake
        DEPENDS main_pictures ${_packaging}/square-svg.cmake
        COMMENT "Writing the scalable icon"
        VERBATIM)
    install(FILES ${_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    add_custom_target(tarvik_icons ALL DEPENDS ${_icon_files} ${_svg})
endif()

# The Debian package: `make package`, i.e. `cpack -G DEB` in the build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VENDOR "Tarvik developers")
set(CPACK_PACKAGE_CONTACT "${TARVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour code calculator for leaded resistors")
# dpkg shows the description as it is: the lines are kept short here.
set(CPACK_PACKAGE_DESCRIPTION [[
Tarvik reads the colour code of leaded resistors: pick the colour of each
of up to six bands and read the resistance, the tolerance and, for six
bands, the temperature coefficient. The interface is Polish; a short MIDI
tune plays in the background.]])
set(CPACK_PACKAGE_HOMEPAGE_URL "${TARVIK_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from what the program links; the sound bank is not linked
# but FluidSynth needs a General MIDI one to play the tune.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
