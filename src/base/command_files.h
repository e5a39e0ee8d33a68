#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace chirpomat {

// A file one command reads or writes, as its messages name it.
struct CommandFile {
    std::string label;  // e.g. "--report x.json" or "the song x.mid", unprintable bytes escaped
    std::filesystem::path path;
    bool written = false;
};

// Two files of one command that are one and the same file.
class SameFileError : public Error {
public:
    using Error::Error;
};

// Whether `a` and `b` name one file: the same device and inode when both
// exist, the same path once links are followed and the path is made absolute
// and normal when neither does, and never when only one does.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Throws SameFileError naming the first two of `files` that are one file
// while at least one of them is written: writing it would destroy what the
// command reads or another output it writes. Two outputs onto one character
// device (/dev/null, a terminal) are let be, as a device keeps nothing either
// could spoil for the other. Each file is looked at once, so the time grows
// with the number of files, not with the number of pairs.
void refuseSharedFiles(std::span<const CommandFile> files);

// Throws Error, naming the output by `label`, when `output` cannot be written
// where it is named: it is a folder, or its folder is missing, is not a folder
// or may not be written in. A FIFO, a device or a socket that is there is
// written to as it is, so its folder does not matter.
void checkOutputPlace(std::string_view label, const std::filesystem::path& output);

// How messages name the song a command reads, an output no option named,
// and a file an option named.
std::string songLabel(const std::filesystem::path& song);
std::string outputLabel(const std::filesystem::path& output);
std::string optionLabel(std::string_view option, const std::filesystem::path& file);

}  // namespace chirpomat
