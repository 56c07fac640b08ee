# The Debian package, made by `cpack -G DEB` in a build folder
# (scripts/package.sh does it from a Release build). It holds what
# `cmake --install --prefix /usr` puts there, with the few changes a Debian
# system expects made by debian-staging.cmake: the link in /usr/games, the
# manual page compressed, the copyright file, the changelog and lintian's
# overrides.

set(TILVARO_PACKAGE_MAINTAINER "${TILVARO_COMPANY_NAME} <packages@${TILVARO_WEB_HOST}>" CACHE STRING
    "Maintainer field of the Debian package: name <address>")
# It goes into the control file and the changelog line by line as it is.
if(NOT TILVARO_PACKAGE_MAINTAINER MATCHES "^[^<>\n]+ <[^<>@ \n]+@[^<>@ \n]+>$")
  message(FATAL_ERROR "TILVARO_PACKAGE_MAINTAINER must read 'name <address>': ${TILVARO_PACKAGE_MAINTAINER}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilvaro)
set(CPACK_PACKAGE_VENDOR "${TILVARO_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_STRIP_FILES ON)

# Bump the release for a new package of the same program version, and add an
# entry to changelog.Debian for it (the test of the package compares them).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(TILVARO_DEB_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}" CACHE INTERNAL
    "Version field of the Debian package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TILVARO_PACKAGE_MAINTAINER}")
# The maker's site, as the AppStream data names it.
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TILVARO_HOMEPAGE_URL}")

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture puzzle: restore a photo cut into tiles")
set(CPACK_PACKAGE_DESCRIPTION
    "${TILVARO_PRODUCT_NAME} is a picture puzzle for the desktop. Load a photo or a drawing
(GIF, PNG, JPEG or BMP), cut it into 2 to 10 columns and rows, and put it
back together: pick two tiles and they glide to each other's places. A tile
that reaches its home merges into the picture, and the status bar counts the
moves and seconds until the picture is whole again.

At start the game asks its maker's web server whether a newer version
exists. Help > Update Notifications turns this off; the manual page says
what is sent.")

# The libraries the program links come from dpkg-shlibdeps: libc, libstdc++
# and Qt's Core, Gui, Widgets, Network and D-Bus. On Debian 12 libqt6gui6 also
# carries the GIF and JPEG image plugins and the X11 platform plugin, and
# libqt6network6 the TLS plugin (which depends on libssl3), so those need no
# entry of their own. What the linker cannot see are the fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(tilvaro_font_packages
    # DejaVu Sans Condensed, which every window asks for as "Tahoma".
    fonts-dejavu-extra
    # DejaVu Sans Mono of the About window.
    fonts-dejavu-core
    # Chinese, Japanese and Korean glyphs; DejaVu covers Arabic.
    fonts-wqy-microhei
)
list(JOIN tilvaro_font_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Opening web pages and license.txt goes through xdg-open outside the large
# desktops; Qt's own dialog texts in the player's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
# For running natively on a Wayland desktop (README: Play).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")

# What debian-staging.cmake needs, handed over through CPackConfig.cmake
# (which keeps only CPACK_ variables).
configure_file(changelog.Debian ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debian-staging.cmake)
set(CPACK_TILVARO_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(CPACK_TILVARO_PROGDIR "${TILVARO_INSTALL_PROGDIR}")
set(CPACK_TILVARO_MANPAGE "${CMAKE_INSTALL_MANDIR}/man6/tilvaro.6")
set(CPACK_TILVARO_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/tilvaro")
set(CPACK_TILVARO_COPYRIGHT "${CMAKE_CURRENT_SOURCE_DIR}/copyright")
set(CPACK_TILVARO_CHANGELOG "${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian")
set(CPACK_TILVARO_LINTIAN_OVERRIDES "${CMAKE_CURRENT_SOURCE_DIR}/lintian-overrides")

include(CPack)
