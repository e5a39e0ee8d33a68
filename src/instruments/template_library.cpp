/*
 * Keeps no templates in memory: each call reads or extends the file at `path_`, so a template
 * appended by one call is seen by the next.
 */
#include "instruments/template_library.h"

#include "base/text_file.h"

namespace chirpomat {

std::vector<std::string> TemplateLibrary::names() const {
    std::vector<std::string> result;
    for (const std::string& line : readTextLines(path_)) {
        if (!line.empty() && line.front() == '*') result.push_back(line.substr(1));
    }
    return result;
}

std::vector<std::string> TemplateLibrary::load(std::string_view name) const {
    const auto lines = readTextLines(path_);
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < lines.size() &&
           !(lines[i].starts_with('*') && std::string_view(lines[i]).substr(1) == name)) {
        ++i;
    }
    // The first ++i steps over the name line; when no name matched, it moves past the end and the
    // result stays empty.
    for (++i; i < lines.size() && !lines[i].starts_with('*'); ++i) result.push_back(lines[i]);
    return result;
}

// A line starting with '*' would be read back as another template's name. A name already in the
// file is added again, but load keeps returning the earlier one.
void TemplateLibrary::append(std::string_view name, const std::vector<std::string>& lines) const {
    std::vector<std::string> block;
    block.reserve(lines.size() + 1);
    block.emplace_back("*").append(name);
    block.insert(block.end(), lines.begin(), lines.end());
    appendTextLines(path_, block);
}

}  // namespace chirpomat
