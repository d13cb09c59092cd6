# What `cmake --install` puts on a Linux desktop; the Debian package
# (debian/, built by dpkg-buildpackage) installs the same. tests/install looks
# at both.
include(GNUInstallDirs)

# Where the project is published: a placeholder under a reserved domain until
# there is a real home. The screenshot in the AppStream file has to be a web
# address (software centres fetch it), so it points at the README's picture
# under the home page.
set(TARVIK_HOMEPAGE "https://example.org/tarvik"
    CACHE STRING "Home page of Tarvik, named in the AppStream file")
set(TARVIK_SCREENSHOT_URL "${TARVIK_HOMEPAGE}/docs/screenshot.png")

# The desktop entry and the AppStream file are named after this identity.
set(TARVIK_APPSTREAM_ID org.example.tarvik)
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_debian ${PROJECT_SOURCE_DIR}/debian)

# The Debian package has debhelper install the copyright and the changelog
# from debian/; a plain install puts in the same files itself.
option(TARVIK_INSTALL_DEBIAN_DOCS "Install the copyright file and the compressed changelog" ON)

# Where the tune's player and the tune are installed, said here once. The
# program finds both by these paths relative to its own file, wherever the
# whole is installed; the manual page names them as the install has them.
set(_player_dir ${CMAKE_INSTALL_LIBEXECDIR}/tarvik)
set(_data_dir ${CMAKE_INSTALL_DATADIR}/tarvik)
# A folder given as an absolute path stays where it is whatever the prefix
# of the install, and is named so.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_BINDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE _bin)
foreach(_place player data)
    cmake_path(ABSOLUTE_PATH _${_place}_dir BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE _full)
    if(IS_ABSOLUTE "${_${_place}_dir}")
        set(_${_place}_from_program ${_full})
    else()
        cmake_path(RELATIVE_PATH _full BASE_DIRECTORY ${_bin} OUTPUT_VARIABLE _${_place}_from_program)
    endif()
endforeach()
target_compile_definitions(platform PRIVATE TARVIK_PLAYER_FROM_PROGRAM="${_player_from_program}/tarvik-tune"
                                            TARVIK_DATA_FROM_PROGRAM="${_data_from_program}")

# debian/changelog is the one record of releases, in Debian's format: the
# package carries it compressed, and its latest entry gives the release of
# the AppStream file and the date of the manual page. Those two are written
# as they are installed (cmake/ReleaseFiles.cmake, which reads the entry with
# dpkg-parsechangelog and checks that it names this version): configuring
# and building need neither the entry nor dpkg-dev, and take the version
# from project(). They are installed first: where the entry is wrong, or
# dpkg-dev missing, the install stops before it has put anything in place.
find_program(TARVIK_GZIP gzip REQUIRED)
install(CODE "
    set(TARVIK_CHANGELOG [[${_debian}/changelog]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    set(TARVIK_HOMEPAGE [[${TARVIK_HOMEPAGE}]])
    set(TARVIK_SCREENSHOT_URL [[${TARVIK_SCREENSHOT_URL}]])
    set(TARVIK_METAINFO_IN [[${_packaging}/${TARVIK_APPSTREAM_ID}.metainfo.xml.in]])
    set(TARVIK_METAINFO_NAME [[${TARVIK_APPSTREAM_ID}.metainfo.xml]])
    set(TARVIK_MANPAGE_IN [[${_packaging}/Tarvik.1]])
    set(TARVIK_RELEASE_DIR [[${CMAKE_BINARY_DIR}/packaging/release]])
    set(TARVIK_METAINFO_DEST [[${CMAKE_INSTALL_DATADIR}/metainfo]])
    set(TARVIK_MAN_DEST [[${CMAKE_INSTALL_MANDIR}/man1]])
    set(TARVIK_PLAYER_DIR [[${_player_dir}]])
    set(TARVIK_DATA_DIR [[${_data_dir}]])
    set(TARVIK_GZIP [[${TARVIK_GZIP}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/ReleaseFiles.cmake]])
")

# Our own libraries are static and the rest are the system's: the installed
# program needs no library search path of its own (Qt's project setup would
# give it $ORIGIN/../lib).
set_target_properties(Tarvik PROPERTIES INSTALL_RPATH "")
install(TARGETS Tarvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tarvik-tune RUNTIME DESTINATION ${_player_dir})
# The command in lower case, as commands are on Linux, is a link to the
# program: the program's title comes from the file it resolves to, Tarvik.
# The links are made here and installed as they are.
set(_links ${CMAKE_BINARY_DIR}/packaging/links)
file(MAKE_DIRECTORY ${_links})
file(CREATE_LINK Tarvik ${_links}/tarvik SYMBOLIC)
file(CREATE_LINK Tarvik.1.gz ${_links}/tarvik.1.gz SYMBOLIC)
install(FILES ${_links}/tarvik DESTINATION ${CMAKE_INSTALL_BINDIR})

# tools/ writes the tune into the build tree while building.
install(FILES ${TARVIK_TUNE} DESTINATION ${_data_dir})

install(FILES ${_packaging}/${TARVIK_APPSTREAM_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The documents Debian asks of every package, in the package's own folder
# (not the project's name, which GNUInstallDirs would take): the licence in
# Debian's machine-readable copyright format (debian/copyright, which says
# what LICENSE says) and the changelog compressed as Debian wants it, the
# same bytes on every build (gzip -n: no name, no time).
set(_docs ${CMAKE_BINARY_DIR}/packaging/doc)
set(_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tarvik)
if(TARVIK_INSTALL_DEBIAN_DOCS)
    install(FILES ${_debian}/copyright DESTINATION ${_doc_dir})
endif()

add_custom_command(OUTPUT ${_docs}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_debian}/changelog ${_docs}/changelog
    COMMAND ${TARVIK_GZIP} -9nf ${_docs}/changelog
    DEPENDS ${_debian}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(tarvik_docs ALL DEPENDS ${_docs}/changelog.gz)
if(TARVIK_INSTALL_DEBIAN_DOCS)
    install(FILES ${_docs}/changelog.gz DESTINATION ${_doc_dir})
endif()
# The lower-case command has its manual page under its own name too.
install(FILES ${_links}/tarvik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icon in the hicolor theme, drawn at each size by the same program that
# draws the window icon, from the same shapes; the scalable one is its SVG
# output on a square page.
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
