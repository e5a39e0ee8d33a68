# The Debian package, made by `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh). It holds what the install
# rules install: the two programs and the files of data/, nothing of the
# tests, the benchmarks or the static libraries.
set(CPACK_PACKAGE_NAME chirpomat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Chirpomat developers")
# The project has no address that takes mail, so the maintainer is its name
# alone: dpkg and CPack accept that, though Debian's policy wants NAME
# <ADDRESS>. Whoever publishes the package answers for it and sets their own.
set(CHIRPOMAT_PACKAGE_MAINTAINER "The Chirpomat developers"
    CACHE STRING "The package's maintainer, as NAME <ADDRESS> when there is an address")
set(CPACK_PACKAGE_CONTACT "${CHIRPOMAT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "MIDI songs to assembler data for a sixteen-voice one-bit music player")
# Lines of Debian's width; CPack indents each as the control file wants.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Chirpomat reads a Standard MIDI File, plays it through sixteen simulated"
    "tone voices, samples them into rows, stores each distinct bar once as a"
    "pattern, writes per-voice order lists as assembler source and fits the"
    "song into a memory budget."
    "It has a window (Qt) to edit the instruments' voice lines and listen to"
    "the result, and a command line that does the same headless and renders a"
    "converted song to WAV, FLAC or Ogg Vorbis.")
# What the generators that show a licence show; a Debian package carries its
# licences in share/doc/chirpomat/copyright (data/copyright) instead.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the libraries the executables link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the Wayland platform as a plugin, which no executable links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
