# Run by `cmake --install` (cmake/Install.cmake passes the variables below):
# writes and installs the two files that carry the release, the AppStream
# file (its release's version and date) and the manual page (its date).
# Both come from the latest entry of debian/changelog, as dpkg-parsechangelog
# (dpkg-dev) reads it: the entry has to be tarvik's and name the version
# being installed, and its day in UTC is the date, as SOURCE_DATE_EPOCH is in
# a package build. A build that is not installed needs neither.
#
#   TARVIK_CHANGELOG       debian/changelog
#   PROJECT_VERSION        the version being installed
#   TARVIK_HOMEPAGE, TARVIK_SCREENSHOT_URL   for the AppStream file
#   TARVIK_METAINFO_IN, TARVIK_MANPAGE_IN    the two templates
#   TARVIK_RELEASE_DIR     where the files are written meanwhile
#   TARVIK_METAINFO_NAME   the AppStream file's name
#   TARVIK_METAINFO_DEST, TARVIK_MAN_DEST    install folders, under the prefix unless absolute
#   TARVIK_PLAYER_DIR, TARVIK_DATA_DIR       the tune's player's and the tune's, named by the manual page
#   TARVIK_GZIP            gzip

cmake_policy(VERSION 3.25)

find_program(TARVIK_DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(NOT TARVIK_DPKG_PARSECHANGELOG)
    message(FATAL_ERROR "dpkg-parsechangelog (package dpkg-dev) is needed to install: it reads the release's "
                        "date from debian/changelog for the AppStream file and the manual page")
endif()
execute_process(COMMAND ${TARVIK_DPKG_PARSECHANGELOG} -l ${TARVIK_CHANGELOG}
                OUTPUT_VARIABLE _changelog ERROR_VARIABLE _changelog_error RESULT_VARIABLE _changelog_status)
if(NOT _changelog_status EQUAL 0 OR NOT _changelog MATCHES "^Source: tarvik\n")
    message(FATAL_ERROR "debian/changelog: the latest entry is not one for tarvik ${_changelog_error}")
endif()
string(REGEX MATCH "\nVersion: ([^\n]*)" _ "${_changelog}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog: the latest entry is for version ${CMAKE_MATCH_1}, "
                        "the project is version ${PROJECT_VERSION}: add an entry for it")
endif()
string(REGEX MATCH "\nTimestamp: ([0-9]+)" _ "${_changelog}")
set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${CMAKE_MATCH_1})
string(TIMESTAMP TARVIK_RELEASE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} ${_saved_epoch})

foreach(_dir TARVIK_METAINFO_DEST TARVIK_MAN_DEST TARVIK_PLAYER_DIR TARVIK_DATA_DIR)
    if(NOT IS_ABSOLUTE "${${_dir}}")
        set(${_dir} "${CMAKE_INSTALL_PREFIX}/${${_dir}}")
    endif()
endforeach()

# Written afresh at each install, and removed after it: an install run as
# root leaves nothing in the build tree that the build's owner cannot replace.
file(REMOVE_RECURSE ${TARVIK_RELEASE_DIR})
set(_metainfo ${TARVIK_RELEASE_DIR}/${TARVIK_METAINFO_NAME})
set(_manpage ${TARVIK_RELEASE_DIR}/man/Tarvik.1)
configure_file(${TARVIK_METAINFO_IN} ${_metainfo} @ONLY)
configure_file(${TARVIK_MANPAGE_IN} ${_manpage} @ONLY)
# Compressed as Debian wants it, the same bytes each time (no name, no time).
execute_process(COMMAND ${TARVIK_GZIP} -9nkf ${_manpage} RESULT_VARIABLE _gzip_status)
if(NOT _gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${_manpage}")
endif()

file(INSTALL DESTINATION "${TARVIK_METAINFO_DEST}" TYPE FILE FILES ${_metainfo})
file(INSTALL DESTINATION "${TARVIK_MAN_DEST}" TYPE FILE FILES ${_manpage}.gz)
file(REMOVE_RECURSE ${TARVIK_RELEASE_DIR})
