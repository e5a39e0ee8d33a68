/*
 * Checks that fillOptionLists replaces the @...@ places in a text with the convert options:
 * manual-page entries for one place, option lists for the two in the completion. The tests compare
 * the whole result as literal text, so the order of the options, their wording and the line breaks
 * are all fixed here.
 */
#include "conversion/setting_option_lists.h"

#include <gtest/gtest.h>

namespace chirpomat {
namespace {

// The lists as they were written by hand before the table made them: a
// change to the table shows in the manual page and the completion alike.
TEST(OptionLists, FillTheManualPageWithEveryOptionsEntry) {
    // The template brings the .TP before the first entry and the one after the last, so the filled
    // text must put .TP only between entries and end without a newline of its own.
    EXPECT_EQ(fillOptionLists(".TP\n@CONVERT_SETTING_OPTIONS@\n.TP\n"),
              R"(.TP
.BI \-\-step " N"
Ticks per row: one of the steps the song offers
.RB ( open
lists them).
.TP
.BI \-\-transpose " T"
Transposition in semitones (default 0).
.TP
.BI \-\-budget " BYTES"
The memory available; without it, the budget saved in
.B set.txt
is used.
.TP
.B \-\-db
Writes
.B db
and
.B dw
directives.
.TP
.B \-\-byte
Writes
.B .byte
and
.B .word
directives.
.TP
.BI \-\-start\-bar " N"
The bars to drop at the start, 0 or more.
.TP
.BI \-\-offset " 0\-99"
The sampling offset, in percent of a step.
.TP
.B \-\-no\-drums
Leaves out the drum channel.
.TP
.B \-\-drums
Converts the drum channel (the default); not with
.BR \-\-no\-drums .
.TP
.B \-\-drums\-only
Converts only the drum channel; not with
.BR \-\-no\-drums .
.TP
.B \-\-all\-channels
Converts every channel (the default); not with
.BR \-\-drums\-only .
.TP
.B \-\-takeover
Takes over a busy voice when all sixteen are in use.
.TP
.B \-\-no\-takeover
Never takes over a busy voice (the default); not with
.BR \-\-takeover .
.TP
)");
}

TEST(OptionLists, FillTheCompletionWrappedAsShfmtWrapsIt) {
    // Only options that take a value belong in the case pattern; flags such as --db go in the
    // second list alone.
    const std::string completion =
        "        convert)\n"
        "            case $prev in\n"
        "                @CONVERT_VALUE_OPTIONS@ | --voices | --off | --on | --template | --jobs)\n"
        "                    return\n"
        "                    ;;\n"
        "            esac\n"
        "                local options='-h --help -o --output @CONVERT_OPTIONS@ --report "
        "--picture --voices --off --on --template --settings --no-settings'\n";
    // Lines stay within 100 columns: with --on added, the first pattern line would reach 102
    // including its backslash. Continuations are indented four deeper than the line they continue.
    // The option list breaks without a backslash because it stands inside single quotes, where a
    // backslash would become part of the text.
    EXPECT_EQ(
        fillOptionLists(completion),
        "        convert)\n"
        "            case $prev in\n"
        "                --step | --transpose | --budget | --start-bar | --offset | --voices | "
        "--off | \\\n"
        "                    --on | --template | --jobs)\n"
        "                    return\n"
        "                    ;;\n"
        "            esac\n"
        "                local options='-h --help -o --output --step --transpose --budget --db "
        "--byte\n"
        "                    --start-bar --offset --no-drums --drums --drums-only --all-channels "
        "--takeover\n"
        "                    --no-takeover --report --picture --voices --off --on --template "
        "--settings\n"
        "                    --no-settings'\n");
}

TEST(OptionLists, LeaveTextWithoutAPlaceAsItIs) {
    // The first line has 104 columns and the last has no newline, so wrapping every long line or
    // ending every line alike would show here.
    const std::string text =
        "a line far longer than the completion's hundred columns, which is "
        "the author's to wrap and nobody else's\nlast line without newline";
    EXPECT_EQ(fillOptionLists(text), text);
}

}  // namespace
}  // namespace chirpomat
