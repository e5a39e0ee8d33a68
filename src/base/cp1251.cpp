#include "base/cp1251.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <memory>

#include "base/errors.h"
#include "base/translation.h"

namespace chirpomat {
namespace {

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

Iconv openIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open tells a failure by this value, which no pointer has.
    if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        throw Error(trFormat("No text conversion from {} to {}", {from, to}));
    }
    return Iconv(cd);
}

// Converts as much as it can; on a character it cannot convert it writes
// `replacement` and skips one UTF-8 sequence, or returns false when
// `replacement` is empty.
bool convert(iconv_t cd, std::string_view in, std::string& out, std::string_view replacement,
             bool utf8Input) {
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::array<char, 4096> buffer{};
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), static_cast<std::size_t>(dst - buffer.data()));
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (replacement.empty()) return false;
        out.append(replacement);
        // Skip one whole UTF-8 sequence (or one stray byte).
        std::size_t skip = 1;
        while (utf8Input && skip < srcLeft &&
               (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
            ++skip;
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

}  // namespace

std::string cp1251ToUtf8(std::string_view bytes) {
    const Iconv cd = openIconv("UTF-8", "CP1251");
    std::string out;
    // 0x98 is the one unassigned byte; show it as a replacement character.
    convert(cd.get(), bytes, out, "\xEF\xBF\xBD", false);
    return out;
}

std::optional<std::string> utf8ToCp1251(std::string_view text) {
    const Iconv cd = openIconv("CP1251", "UTF-8");
    std::string out;
    if (!convert(cd.get(), text, out, {}, true)) return std::nullopt;
    return out;
}

std::string utf8ToCp1251Lossy(std::string_view text) {
    const Iconv cd = openIconv("CP1251", "UTF-8");
    std::string out;
    convert(cd.get(), text, out, "?", true);
    return out;
}

}  // namespace chirpomat
