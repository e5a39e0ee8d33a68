#pragma once

#include <filesystem>
#include <string>

#include "picture/song_picture.h"

namespace chirpomat {

// The kinds of file a picture is written as.
enum class PictureFileType { png, svg, pdf };

// The type `path`'s extension names (.png, .svg or .pdf, any case); anything
// else is refused with an error that names the three.
PictureFileType pictureFileTypeOf(const std::filesystem::path& path);

// The whole picture at the scale a file is drawn at, as the bytes of a file of `type`.
std::string pictureFileBytes(const SongPicture& picture, PictureFileType type);

// Writes the whole picture to `path`, of the type its extension names. The
// file appears whole or not at all.
void writePictureFile(const std::filesystem::path& path, const SongPicture& picture);

}  // namespace chirpomat
