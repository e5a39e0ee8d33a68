#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace chirpomat {

// The library of named voice templates: "*" name lines, each followed by
// the template's voice-line texts.
class TemplateLibrary {
public:
    explicit TemplateLibrary(std::filesystem::path path) : path_(std::move(path)) {}

    // Every template name in file order, duplicates included.
    std::vector<std::string> names() const;
    // The lines of the first template called `name`; empty when there is no
    // such template.
    std::vector<std::string> load(std::string_view name) const;
    // Appends a template; the name and lines must fit code page 1251.
    void append(std::string_view name, const std::vector<std::string>& lines) const;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace chirpomat
