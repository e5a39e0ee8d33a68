#include "base/output_set.h"

#include <algorithm>

#include "base/errors.h"
#include "base/translation.h"

namespace chirpomat {

namespace {

// Runs `step`, its IoError headed by `label` when there is one.
template <typename Step>
auto underLabel(const std::string& label, Step step) {
    if (label.empty()) return step();
    try {
        return step();
    } catch (const IoError& e) {
        throw IoError(trFormat("{}: {}", {label, e.what()}));
    }
}

}  // namespace

AtomicFile& OutputSet::open(const std::filesystem::path& target, std::string label) {
    auto file = underLabel(label, [&] { return std::make_unique<AtomicFile>(target); });
    members_.push_back({std::move(file), std::move(label)});
    return *members_.back().file;
}

void OutputSet::add(const std::filesystem::path& target, std::string_view bytes,
                    std::string label) {
    AtomicFile& file = open(target, std::move(label));
    underLabel(members_.back().label, [&] { file.write(bytes); });
}

void OutputSet::commit() {
    // Regular files first: a disk that fills up as they are closed fails the
    // set before a stream has been given anything.
    for (const bool streams : {false, true}) {
        for (const Member& member : members_) {
            if (member.file->temp_.empty() != streams) continue;
            underLabel(member.label, [&] { member.file->finishWriting(); });
        }
    }
    std::vector<std::pair<AtomicFile*, AtomicFile::Placement>> placed;
    placed.reserve(members_.size());
    try {
        for (const Member& member : members_) {
            const AtomicFile::Placement placement =
                underLabel(member.label, [&] { return member.file->place(); });
            placed.emplace_back(member.file.get(), placement);
        }
    } catch (...) {
        // Last placed, first taken back. Not std::ranges::reverse_view: the web
        // build's standard library lacks it.
        std::for_each(placed.rbegin(), placed.rend(),
                      [](const auto& done) { done.first->takeBack(done.second); });
        throw;
    }
    for (const auto& [file, placement] : placed) file->forgetReplaced();
}

}  // namespace chirpomat
