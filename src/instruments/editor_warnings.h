#pragma once

#include <span>
#include <string>
#include <vector>

namespace chirpomat {

// What the editor does unasked to the voice lines `lines` typed for
// instrument `instrument`: it ignores a line of 8 characters or fewer (or past
// the sixteenth) and reads missing numbers as 0, and an instrument left
// without lines loses its notes. One text per such line, naming it, and one
// when no line is left; none when every line is stored as typed.
std::vector<std::string> editorWarnings(int instrument, std::span<const std::string> lines);

}  // namespace chirpomat
