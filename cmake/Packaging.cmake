# Debian packages: `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh) writes one package per
# install component:
#   vexelto-cli  the command-line converter; links Qt Core only, so it installs
#                on a machine without a display server's libraries;
#   vexelto      the window program, its desktop entry, icon and metainfo.
# Library dependencies come from dpkg-shlibdeps; only what Qt loads at run
# time (plugins, translations) is named here.
set(CPACK_PACKAGE_NAME vexelto)
set(CPACK_PACKAGE_VENDOR "${VEXELTO_COMPANY}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VEXELTO_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEXELTO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each package's description starts with its own synopsis line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME vexelto-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "PNG to BMP batch converter for the command line
vexelto-cli converts the PNG images of a folder that match one or more masks
into Windows bitmap (BMP) files of 1, 4, 8, 16 (RGB565 or X1R5G5B5), 24 or 32
bits per pixel (with alpha if asked), with a chosen colour in place of
transparency. It converts on all processor cores, writes
each file in one step and needs no display.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME vexelto)
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "vexelto-cli, qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_GUI_DESCRIPTION "PNG to BMP batch converter
Vexelto converts PNG images into Windows bitmap (BMP) files in batches: a
folder, file masks, a target folder, a colour that replaces transparency and
an output depth of 8, 24 or 32 bits per pixel. A preview shows the first
matching image. English and German.")

include(CPack)
