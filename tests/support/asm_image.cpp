/*
 * Reads an assembled image back as the player would and turns symbol tables into label addresses.
 * The two symbol parsers yield the same kind of map, which an AsmImage carries beside its bytes.
 * readAsPlayer starts from the ch labels, walks each order list to its end word, then reads the
 * patterns its entries point to. Image bytes are fetched through byteAt, so a list or pattern with
 * no end mark stops with an error at the image's end.
 */
#include "support/asm_image.h"

#include <sstream>
#include <stdexcept>

namespace chirpomat::test {
namespace {

std::uint32_t parseHex(std::string digits) {
    std::size_t used = 0;
    // stoul stops quietly at the first character that is no hex digit: "0C6G" gives 0xC6 with used
    // at 3 of 4, so the lengths are compared.
    const unsigned long value = std::stoul(digits, &used, 16);
    if (used != digits.size()) throw std::runtime_error("not a hex address: " + digits);
    return static_cast<std::uint32_t>(value);
}

std::string hex(std::uint32_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

std::uint8_t byteAt(const AsmImage& image, std::uint32_t address, const std::string& what) {
    if (address >= image.bytes.size()) {
        throw std::runtime_error(what + " runs past the end of the image at " + hex(address));
    }
    return image.bytes[address];
}

PlayerRow rowAt(const AsmImage& image, std::uint32_t address, const std::string& what) {
    PlayerRow r;
    r.periodLow = byteAt(image, address, what);
    r.periodMid = byteAt(image, address + 1, what);
    r.periodHigh = byteAt(image, address + 2, what);
    r.pitch = byteAt(image, address + 3, what);
    r.run = byteAt(image, address + 4, what);
    r.note = byteAt(image, address + 5, what);
    return r;
}

PlayerPattern readPattern(const AsmImage& image, std::uint32_t address) {
    const std::string what = "pattern at " + hex(address);
    PlayerPattern p;
    p.address = address;
    // No count is stored, so the loop goes on until a line whose three period bytes are all 255.
    // With two row lines from address 100, the terminator is at 112 and end is 118.
    for (std::uint32_t at = address;; at += 6) {
        const PlayerRow r = rowAt(image, at, what);
        if (r.periodLow == 255 && r.periodMid == 255 && r.periodHigh == 255) {
            p.terminator = r;
            p.end = at + 6;
            return p;
        }
        p.rows.push_back(r);
    }
}

}  // namespace

std::vector<std::uint32_t> PlayerPattern::periodPerRow() const {
    std::vector<std::uint32_t> periods;
    // A line with run 3 adds its period three times, one with run 0 adds nothing.
    for (const PlayerRow& r : rows) periods.insert(periods.end(), r.run, r.period());
    return periods;
}

std::map<std::string, std::uint32_t> parsePasmoSymbols(std::string_view text) {
    std::map<std::string, std::uint32_t> labels;
    std::istringstream in{std::string(text)};
    std::string name, equ, value;
    while (in >> name >> equ >> value) {
        if (equ != "EQU" || value.empty() || (value.back() != 'H' && value.back() != 'h')) {
            throw std::runtime_error("unexpected symbol line for " + name);
        }
        // Without its H, "00C60H" is left as plain hex digits and parses to 0xC60.
        value.pop_back();
        labels[name] = parseHex(value);
    }
    return labels;
}

std::map<std::string, std::uint32_t> parseNmSymbols(std::string_view text) {
    std::map<std::string, std::uint32_t> labels;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string value, type, name;
        // Undefined symbols have no address and so no place in the image.
        if (!(fields >> value >> type >> name)) continue;
        labels[name] = parseHex(value);
    }
    return labels;
}

PlayerView readAsPlayer(const AsmImage& image) {
    PlayerView view;
    for (std::size_t k = 0; k < view.orders.size(); ++k) {
        const std::string label = "ch" + std::to_string(k + 1);
        const auto found = image.labels.find(label);
        if (found == image.labels.end()) throw std::runtime_error("no label " + label);
        PlayerOrder& order = view.orders[k];
        order.address = found->second;
        for (std::uint32_t at = order.address;; at += 2) {
            // Low byte first: the bytes 60 0C in hex make 0x0C60. The shift binds tighter than the
            // |, so only the second byte moves up.
            const std::uint16_t word = static_cast<std::uint16_t>(
                byteAt(image, at, label) | byteAt(image, at + 1, label) << 8);
            if (word == 65535) {
                order.end = at + 2;
                break;
            }
            order.entries.push_back(word);
        }
        for (const std::uint16_t entry : order.entries) {
            // An entry may come again in this list or another; its pattern is read at the first
            // meeting only.
            if (!view.patterns.contains(entry))
                view.patterns.emplace(entry, readPattern(image, entry));
        }
    }
    // A pattern no order list plays can be reached only by its label, so the labels are gone
    // through last, passing over addresses already read.
    for (const auto& [name, address] : image.labels) {
        if (name.starts_with("fpat") && !view.patterns.contains(address)) {
            view.patterns.emplace(address, readPattern(image, address));
        }
    }
    return view;
}

}  // namespace chirpomat::test
