#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/byte_files.h"

namespace chirpomat::test {
namespace {

// A value of type T at `offset` in an executable's bytes, checked to lie
// inside them.
template <class T>
T readAt(const Bytes& file, std::uint64_t offset) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) {
        throw std::runtime_error("the executable ends before what its headers point to");
    }
    T value;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

// The shared libraries a 64-bit ELF executable names as needed (DT_NEEDED),
// read from the file rather than by running the dynamic loader on it.
std::vector<std::string> neededLibraries(const std::filesystem::path& executable) {
    const Bytes file = readBytes(executable);
    const auto header = readAt<Elf64_Ehdr>(file, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error(executable.string() + " is not a 64-bit ELF file");
    }
    const auto section = [&](std::uint64_t index) {
        return readAt<Elf64_Shdr>(file, header.e_shoff + index * header.e_shentsize);
    };
    std::vector<std::string> needed;
    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) continue;
        const Elf64_Shdr names = section(dynamic.sh_link);
        for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size;
             at += sizeof(Elf64_Dyn)) {
            const auto entry = readAt<Elf64_Dyn>(file, dynamic.sh_offset + at);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag != DT_NEEDED) continue;
            std::string name;
            for (std::uint64_t c = names.sh_offset + entry.d_un.d_val;
                 readAt<char>(file, c) != '\0'; ++c) {
                name += readAt<char>(file, c);
            }
            needed.push_back(name);
        }
    }
    return needed;
}

bool namesWindowLibrary(std::string library) {
    std::transform(library.begin(), library.end(), library.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return library.find("qt") != std::string::npos || library.find("rtmidi") != std::string::npos ||
           library.find("asound") != std::string::npos;
}

// A command pays for every library the loader maps before main(); the window's
// libraries are most of them.
TEST(CommandLineExecutable, NeedsNoneOfTheWindowsLibraries) {
    const std::vector<std::string> needed = neededLibraries(CHIRPOMAT_EXE);
    // A reader that found nothing would pass the check below.
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (const std::string& library : needed) EXPECT_FALSE(namesWindowLibrary(library)) << library;
}

#ifdef CHIRPOMAT_HAVE_GUI
TEST(CommandLineExecutable, LeavesTheWindowsLibrariesToTheWindowProgram) {
    const std::vector<std::string> needed = neededLibraries(CHIRPOMAT_WINDOW_EXE);
    EXPECT_TRUE(std::any_of(needed.begin(), needed.end(), namesWindowLibrary));
}
#endif

}  // namespace
}  // namespace chirpomat::test
