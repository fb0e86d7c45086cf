# A Debian package of the installed program: cpack -G DEB in the build tree.
set(TALVEX_MAINTAINER_EMAIL "info@${TALVEX_WEBSITE}" CACHE STRING "Maintainer's e-mail in the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvex)
# One package per Debian release, told apart the way backports are: the
# version ends in ~deb12 or ~deb13, which sorts before the plain version, so
# that an upgrade of the release also upgrades the package.
cmake_host_system_information(RESULT TALVEX_DISTRIB_ID QUERY DISTRIB_ID)
cmake_host_system_information(RESULT TALVEX_DISTRIB_VERSION QUERY DISTRIB_VERSION_ID)
if(TALVEX_DISTRIB_ID STREQUAL "debian" AND TALVEX_DISTRIB_VERSION MATCHES "^[0-9]+$")
  set(TALVEX_RELEASE_TAG_DEFAULT "~deb${TALVEX_DISTRIB_VERSION}")
else()
  set(TALVEX_RELEASE_TAG_DEFAULT "")
endif()
set(TALVEX_RELEASE_TAG "${TALVEX_RELEASE_TAG_DEFAULT}" CACHE STRING
  "Suffix of the package version naming the release it was built for")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}${TALVEX_RELEASE_TAG})
set(CPACK_PACKAGE_VENDOR ${TALVEX_MAKER})
set(CPACK_PACKAGE_CONTACT "${TALVEX_MAKER} <${TALVEX_MAINTAINER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dual-N-Back - Gedächtnistraining / working-memory training")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${TALVEX_WEBSITE}/")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVEX_MAKER} <${TALVEX_MAINTAINER_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library link names them: Qt's window-system
# plugins, X11's and Wayland's for a Wayland session without XWayland, and
# libcanberra, which the program loads at its first sound.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, libcanberra0")
# The wrong-key sound goes through the session's sound server where libcanberra
# has a backend for it; without one the X bell rings. libcanberra0 brings the
# freedesktop sound theme.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra-pulse")
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Talvex trainiert das Arbeitsgedächtnis mit der dualen n-Back-Aufgabe: Alle
2,5 Sekunden erscheint eine Ziffer in einem Feld eines 3 × 3-Rasters. Mit F
meldet man, dass das Feld dasselbe ist wie n Reize zuvor, mit J, dass die
Ziffer dieselbe ist. Der erste Fehler beendet das Spiel.
.
Talvex trains working memory with the dual n-back task: every 2.5 seconds a
digit appears in one cell of a 3 × 3 grid. Press F when the cell is the one
shown n stimuli earlier and J when the digit is. The first wrong answer ends
the game.")

# Reproducible: the commit's time for every timestamp, and the same modes for
# every folder whatever the builder's umask.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
