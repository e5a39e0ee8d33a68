#include "base/files.h"

#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/command_files.h"
#include "base/errors.h"
#include "base/output_set.h"
#include "support/byte_files.h"
#include "support/midi_bytes.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

std::string readError(const fs::path& path, std::uintmax_t limit = 1024) {
    try {
        readRegularFile(path, limit);
    } catch (const IoError& e) {
        return e.what();
    }
    return "read without error";
}

// A FIFO with no writer, a device that never ends and a directory must all be
// refused before a single byte is waited for.
class NotARegularFileTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
};

TEST_F(NotARegularFileTest, IsRefusedByName) {
    ASSERT_EQ(::mkfifo("pipe.mid", 0600), 0);
    fs::create_directory("folder.mid");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "socket.mid");
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const char* path : {"pipe.mid", "folder.mid", "socket.mid", "/dev/zero", "/dev/urandom"}) {
        EXPECT_EQ(readError(path), std::string("Not a regular file: ") + path);
    }
    ::close(sock);
}

TEST(ReadRegularFile, ReadsTheWholeFileUpToItsLimit) {
    test::ScratchDir dir;
    test::writeBytes("four", {1, 2, 3, 4});
    EXPECT_EQ(readRegularFile("four", 4), (test::Bytes{1, 2, 3, 4}));
    EXPECT_EQ(readError("four", 3), "File too large: four holds more than 3 bytes");
    test::writeBytes("empty", {});
    EXPECT_TRUE(readRegularFile("empty", 0).empty());
}

TEST(ReadRegularFile, FileWithoutAStatedSizeIsStillBounded) {
    // Files under /proc say they are empty however much they hold.
    EXPECT_EQ(readError("/proc/self/maps", 8),
              "File too large: /proc/self/maps holds more than 8 bytes");
    EXPECT_FALSE(readRegularFile("/proc/self/maps", 1 << 20).empty());
}

TEST(IoErrorText, NamesTheFileAndTheReason) {
    test::ScratchDir dir;
    test::writeBytes("set.txt", {});
    EXPECT_EQ(readError("set.txt/inside"), "I/O error 20: set.txt/inside: Not a directory");
    EXPECT_EQ(readError("gone.mid"), "File not found: gone.mid");
    EXPECT_THAT(readError(std::string(300, 'x')), StartsWith("I/O error 36: xxx"));
    EXPECT_EQ(readError("bad\x01name\xff"), "File not found: bad\\x01name\\xff");
    EXPECT_EQ(IoError::fromErrno(28, "bad\x01name\xff").what(),
              std::string("I/O error 28: bad\\x01name\\xff: No space left on device"));
}

// A link is followed even when what it names is not there yet, both by the
// writer and by the check that two names are one file.
TEST(AtomicFile, FollowsALinkToAFileNotYetMade) {
    test::ScratchDir dir;
    fs::create_directory("sub");
    fs::create_symlink("sub/made.txt", "link.txt");
    EXPECT_TRUE(isSameFile("link.txt", "sub/../sub/made.txt"));
    EXPECT_FALSE(isSameFile("link.txt", "made.txt"));
    writeFileAtomically("link.txt", "text");
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(test::readText("sub/made.txt"), "text");
}

TEST(AtomicFile, LoopOfLinksIsAnErrorNotAHang) {
    test::ScratchDir dir;
    fs::create_symlink("b", "a");
    fs::create_symlink("a", "b");
    try {
        writeFileAtomically("a", "text");
        FAIL() << "wrote through a loop";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "I/O error 40: a: Too many levels of symbolic links");
    }
    EXPECT_TRUE(fs::is_symlink("a"));
}

// A folder in which a set of outputs is written: a file there before,
// the name of a new one, and a name that turns into a folder once the set's
// files are written, so that putting the last one in place fails.
class OutputSetTest : public ::testing::Test {
protected:
    OutputSetTest() {
        test::writeText("old.txt", "old");
        ::chmod("old.txt", 0640);
    }
    // The names in the folder, each with what it holds.
    static std::map<std::string, std::string> contents() {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            files[name] = entry.is_directory() ? "(a folder)" : test::readText(entry.path());
        }
        return files;
    }

    test::ScratchDir dir;
};

TEST_F(OutputSetTest, PutsEveryFileInPlaceKeepingTheReplacedOnesMode) {
    OutputSet outputs;
    outputs.add("old.txt", "new");
    outputs.add("made.txt", "made");
    outputs.commit();
    EXPECT_EQ(contents(),
              (std::map<std::string, std::string>{{"old.txt", "new"}, {"made.txt", "made"}}));
    struct stat info {};
    ASSERT_EQ(::stat("old.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(OutputSetTest, FileThatCannotBePlacedPutsBackTheOnesBeforeIt) {
    {
        OutputSet outputs;
        outputs.add("old.txt", "new");
        outputs.add("made.txt", "made");
        outputs.add("late.txt", "late", "--late late.txt");
        fs::create_directory("late.txt");
        test::writeText("late.txt/inside", "");
        try {
            outputs.commit();
            FAIL() << "put a file over a folder";
        } catch (const IoError& e) {
            EXPECT_THAT(e.what(), StartsWith("--late late.txt: I/O error 21: late.txt: "));
        }
        EXPECT_EQ(test::readText("old.txt"), "old");
        EXPECT_FALSE(fs::exists("made.txt"));
    }
    EXPECT_EQ(contents(),
              (std::map<std::string, std::string>{{"old.txt", "old"}, {"late.txt", "(a folder)"}}));
    struct stat info {};
    ASSERT_EQ(::stat("old.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A stream's bytes cannot be taken back, so a full device fails the set
// before any regular file is put in place.
TEST_F(OutputSetTest, FullDeviceFailsBeforeAnyFileIsReplaced) {
    const auto before = contents();
    {
        OutputSet outputs;
        outputs.add("old.txt", "new");
        outputs.add("/dev/full", "bytes");
        outputs.add("made.txt", "made");
        EXPECT_THROW(outputs.commit(), IoError);
    }
    EXPECT_EQ(contents(), before);
}

// A set dropped before commit() leaves nothing of itself.
TEST_F(OutputSetTest, DroppedSetLeavesEveryFileAsItWas) {
    const auto before = contents();
    {
        OutputSet outputs;
        outputs.add("old.txt", "new");
        outputs.add("made.txt", "made");
    }
    EXPECT_EQ(contents(), before);
}

TEST(EscapeUnprintable, KeepsTextAndEscapesRawBytes) {
    struct Case {
        const char* raw;
        const char* shown;
    };
    for (const Case& c :
         {Case{"MTrk", "MTrk"}, Case{"Rhythm 1", "Rhythm 1"},
          Case{"\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f", "Песня"}, Case{"\x01\x02", "\\x01\\x02"},
          Case{"a\nb\tc\x7f", "a\\x0ab\\x09c\\x7f"}, Case{"\x1b[2J", "\\x1b[2J"},
          Case{"\xff\xfe", "\\xff\\xfe"}, Case{"\xd0", "\\xd0"}, Case{"\xc2\x9b", "\\xc2\\x9b"},
          Case{"\xc0\xaf", "\\xc0\\xaf"}, Case{"\xed\xa0\x80", "\\xed\\xa0\\x80"}}) {
        EXPECT_EQ(escapeUnprintable(c.raw), c.shown) << c.shown;
    }
    EXPECT_EQ(escapeUnprintable(std::string_view("a\0b", 3)), "a\\x00b");
}

}  // namespace
}  // namespace chirpomat
