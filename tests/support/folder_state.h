#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace chirpomat::test {

// Every name under the current folder with what it holds: a link by where it
// points, a regular file by its bytes and permission bits, anything else as
// such. out.txt and err.txt, where a run's output goes, are left out. Equal
// snapshots: a run changed nothing.
std::map<std::string, std::string> folderSnapshot();

// Sets a folder's immutable flag for the life of the object: not even the
// superuser, as the tests run, can then make, replace or remove a file in it.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const std::filesystem::path& folder);
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    // Whether the file system took the flag.
    bool set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

}  // namespace chirpomat::test
