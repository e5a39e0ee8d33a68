#include "conversion/assembler_output.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "support/byte_files.h"
#include "support/midi_bytes.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

// The window's Convert and `convert` write music.asm through one routine: the
// text is made whatever else was asked for, and nothing is in place until the
// caller commits every output together, so a failed conversion leaves the
// old file and no temporary one beside it.
TEST(AssemblerOutput, IsInPlaceOnlyOnceTheCallerCommits) {
    const test::ScratchDir dir;
    test::writeBytes(kOutputFile, test::ascii("the last one"));
    ConversionRequest request;
    request.step = 24;

    {
        OutputSet files;
        const test::Bytes broken = test::ascii("MThd");
        EXPECT_THROW(convertToAssembler(broken, request, {}, kOutputFile, files), Error);
    }
    EXPECT_EQ(test::readText(kOutputFile), "the last one");
    EXPECT_TRUE(dir.namesOtherThan({kOutputFile}).empty());

    const test::Bytes song = test::smf(0, 96, {test::cat({test::chord(3), test::kEndOfTrack})});
    OutputSet files;
    const ConversionResult result = convertToAssembler(song, request, {}, kOutputFile, files);
    ASSERT_TRUE(result.text.has_value());
    EXPECT_EQ(test::readText(kOutputFile), "the last one");
    files.commit();
    EXPECT_EQ(test::readText(kOutputFile), *result.text);
}

}  // namespace
}  // namespace chirpomat
