# The Debian package, made by `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh). It holds what the install
# rules install: the two programs and the files of data/, nothing of the
# tests, the benchmarks or the static libraries.
set(CPACK_PACKAGE_NAME chirpomat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Chirpomat developers")
set(CPACK_PACKAGE_CONTACT "The Chirpomat developers <maintainers@chirpomat.example.org>"
    CACHE STRING "The package's maintainer, as NAME <ADDRESS>")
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
set(CPACK_PACKAGE_HOMEPAGE_URL ${CHIRPOMAT_HOMEPAGE})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the libraries the executables link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the Wayland platform as a plugin, which no executable links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
