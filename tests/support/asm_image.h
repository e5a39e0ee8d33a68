#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace chirpomat::test {

// An assembled music.asm placed at address 0, with the addresses of its labels.
struct AsmImage {
    std::vector<std::uint8_t> bytes;
    std::map<std::string, std::uint32_t> labels;
};

// Symbol tables in the two shapes the assemblers print: pasmo's third output
// file ("ch1\t\tEQU 00C60H") and binutils nm ("00000c60 t ch1").
std::map<std::string, std::uint32_t> parsePasmoSymbols(std::string_view text);
std::map<std::string, std::uint32_t> parseNmSymbols(std::string_view text);

// One row line: `run` rows of one period. A run longer than a byte holds
// is split over several lines of the same period.
struct PlayerRow {
    std::uint8_t periodLow = 0;
    std::uint8_t periodMid = 0;
    std::uint8_t periodHigh = 0;
    std::uint8_t pitch = 0;
    std::uint8_t run = 0;
    std::uint8_t note = 0;

    std::uint32_t period() const {
        return periodLow | std::uint32_t{periodMid} << 8 | std::uint32_t{periodHigh} << 16;
    }
};

// A pattern as the player meets it: row lines up to, not including, the one
// that starts with 255,255,255; `end` is one past that terminator line.
struct PlayerPattern {
    std::uint32_t address = 0;
    std::vector<PlayerRow> rows;
    PlayerRow terminator;
    std::uint32_t end = 0;

    // The period of every row the player plays, runs laid out one by one.
    std::vector<std::uint32_t> periodPerRow() const;
};

// An order list: pattern addresses up to the word 65535; `end` is one past it.
struct PlayerOrder {
    std::uint32_t address = 0;
    std::vector<std::uint16_t> entries;
    std::uint32_t end = 0;
};

// The image read the way the player reads it: the sixteen order lists from
// ch1..ch16 and every pattern, whether named by an fpatN label or reached
// from an order list, keyed by address.
struct PlayerView {
    std::array<PlayerOrder, 16> orders;
    std::map<std::uint32_t, PlayerPattern> patterns;
};

// Throws std::runtime_error naming the label or address when a list or a
// pattern runs off the end of the image or a chK label is missing, since
// the player would then read past its data.
PlayerView readAsPlayer(const AsmImage& image);

}  // namespace chirpomat::test
