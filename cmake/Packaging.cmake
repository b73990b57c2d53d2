# cpack -G DEB in the build folder: a Debian package of everything installed.
set(CPACK_PACKAGE_NAME vevizodav)
set(CPACK_PACKAGE_VENDOR "The Vevizodav developers")
set(CPACK_PACKAGE_CONTACT "The Vevizodav developers <vevizodav@example.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vevizodav.example.com/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "duplicate file finder for the desktop")
set(CPACK_PACKAGE_DESCRIPTION "Finds files with identical content in the folders you choose \
and helps you delete the redundant copies: a Qt window program, and vevizodav-scan, which runs \
the same search in a terminal and prints the groups of copies.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the binaries' libraries (dpkg-dev)
# The tool bar's SVG icons are drawn by a Qt plugin, which no binary links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
include(CPack)
