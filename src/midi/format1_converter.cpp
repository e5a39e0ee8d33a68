#include "midi/format1_converter.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/translation.h"
#include "midi/message_layout.h"

namespace chirpomat {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The largest delta time four variable-length bytes can carry; readers of
// the merged file are entitled to expect no longer numbers than that.
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF;

// A kept event. The bytes stay in the input buffer, so a song with many
// events costs no allocation per event.
struct Event {
    std::uint64_t tick;
    std::uint8_t status;  // a channel status, or kMetaStatus for a tempo change
    Bytes data;           // channel data bytes, or the tempo payload
};

// Walks the chunk structure, where running out of bytes means the file is
// truncated and the whole conversion fails.
class ChunkReader {
public:
    explicit ChunkReader(Bytes bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ == bytes_.size(); }

    Bytes take(std::size_t count) {
        // Compared against what is left, never added to pos_, so a huge
        // stated length cannot wrap around.
        if (count > bytes_.size() - pos_) throw IoError::readBeyondEnd();
        const Bytes part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

    std::uint32_t bigEndian32() {
        const Bytes b = take(4);
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
               std::uint32_t{b[3]};
    }

private:
    Bytes bytes_;
    std::size_t pos_ = 0;
};

// Walks the events of one track chunk. Running out of bytes here is not an
// error: files cut short inside a track are common enough that we keep what
// is complete and treat the rest as missing.
class TrackReader {
public:
    explicit TrackReader(Bytes chunk) : bytes_(chunk) {}

    bool atEnd() const { return pos_ == bytes_.size(); }

    std::optional<std::uint8_t> peek() const {
        if (atEnd()) return std::nullopt;
        return bytes_[pos_];
    }

    std::optional<std::uint8_t> byte() {
        const auto b = peek();
        if (b) ++pos_;
        return b;
    }

    std::optional<Bytes> take(std::size_t count) {
        if (count > bytes_.size() - pos_) return std::nullopt;
        const Bytes part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

    std::optional<std::uint32_t> number() {
        return readVariableLength([this] { return byte(); });
    }

private:
    Bytes bytes_;
    std::size_t pos_ = 0;
};

// One track's kept events in order, read as the merge asks for them, so the
// merged song is written without ever holding every event of every track.
// The track ends at its End-of-Track or, when the chunk runs out first, at
// the last complete event. An event cut off by the chunk's end is dropped and
// nothing after it is read, since its length can no longer be trusted.
class TrackEvents {
public:
    explicit TrackEvents(Bytes chunk) : in_(chunk) { advance(); }

    // No event is left; endTick() is where the track ends.
    bool done() const { return done_; }
    // The event due next, while not done().
    const Event& current() const { return current_; }
    std::uint64_t endTick() const { return tick_; }

    // Moves on to the next kept event, or to the end of the track.
    void advance() {
        while (!in_.atEnd()) {
            const auto delta = in_.number();
            if (!delta) break;
            const std::uint64_t at = tick_ + *delta;

            const auto lead = in_.peek();
            if (!lead) break;
            if (!isStatus(*lead) && !running_) {
                in_.byte();
                tick_ = at;
                continue;
            }
            if (isStatus(*lead)) in_.byte();  // in running status the lead byte is data
            const std::uint8_t status = isStatus(*lead) ? *lead : *running_;

            if (status < kSysExStatus) {
                const auto data = in_.take(dataLength(status));
                if (!data) break;
                running_ = status;
                return keep(Event{at, status, *data});
            }
            if (status == kSysExStatus || status == kSysExEscapeStatus) {
                const auto length = in_.number();
                if (!length || !in_.take(*length)) break;
            } else if (status == kMetaStatus) {
                const auto type = in_.byte();
                if (!type) break;
                const auto length = in_.number();
                if (!length) break;
                const auto payload = in_.take(*length);
                if (!payload) break;
                if (*type == kMetaEndOfTrack) {
                    tick_ = at;
                    break;
                }
                if (*type == kMetaTempo && payload->size() >= kTempoBytes) {
                    return keep(Event{at, kMetaStatus, payload->first(kTempoBytes)});
                }
            } else if (!in_.take(dataLength(status))) {
                break;
            }
            tick_ = at;
        }
        done_ = true;
    }

private:
    void keep(const Event& e) {
        current_ = e;
        tick_ = e.tick;
    }

    TrackReader in_;
    std::uint64_t tick_ = 0;
    std::optional<std::uint8_t> running_;
    Event current_{};
    bool done_ = false;
};

void writeBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void writeText(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

class TrackWriter {
public:
    // A merged track is about as long as the song it comes from.
    explicit TrackWriter(std::size_t expectedBytes) { body_.reserve(expectedBytes); }

    void channel(const Event& e) {
        delta(e.tick);
        body_.push_back(e.status);
        // One or two bytes: pushed one by one, not copied as a block.
        for (const std::uint8_t b : e.data) body_.push_back(b);
    }

    // The length goes out in minimal form rather than as the input spelled
    // it, so an overlong number cannot mean something else to the next reader.
    void tempo(const Event& e) {
        delta(e.tick);
        body_.push_back(kMetaStatus);
        body_.push_back(kMetaTempo);
        appendVariableLength(body_, static_cast<std::uint32_t>(e.data.size()));
        body_.insert(body_.end(), e.data.begin(), e.data.end());
    }

    void endOfTrack(std::uint64_t tick) {
        delta(tick);
        body_.push_back(kMetaStatus);
        body_.push_back(kMetaEndOfTrack);
        body_.push_back(0);
    }

    const std::vector<std::uint8_t>& body() const { return body_; }

private:
    void delta(std::uint64_t tick) {
        const std::uint64_t gap = tick - last_;
        // Splitting the gap with filler events would change what the player
        // sees, and no real song pauses for that many ticks, so refuse.
        if (gap > kMaxDelta) {
            throw Error(
                trFormat("The song has a pause of {} ticks, longer than a MIDI file can hold",
                         {std::to_string(gap)}));
        }
        appendVariableLength(body_, static_cast<std::uint32_t>(gap));
        last_ = tick;
    }

    std::vector<std::uint8_t> body_;
    std::uint64_t last_ = 0;
};

}  // namespace

std::vector<std::uint8_t> mergeToFormat0(std::span<const std::uint8_t> smf) {
    ChunkReader file(smf);

    file.take(4);  // the header's type: anything that got this far is taken as MIDI
    const std::uint32_t headerLength = file.bigEndian32();
    // The division is read where a reader going field by field finds it,
    // even when the header claims fewer than six bytes; the chunks still
    // start where the stated length puts them.
    constexpr std::size_t kDivisionOffset = 12;
    if (smf.size() < kDivisionOffset + 2) throw IoError::readBeyondEnd();
    const std::uint8_t divisionHigh = smf[kDivisionOffset];
    const std::uint8_t divisionLow = smf[kDivisionOffset + 1];
    file.take(headerLength);

    std::vector<TrackEvents> tracks;
    while (!file.atEnd()) {
        const Bytes type = file.take(4);
        const Bytes data = file.take(file.bigEndian32());
        // Not std::ranges::equal: the web build's standard library lacks it.
        const std::string_view track("MTrk");
        if (std::equal(type.begin(), type.end(), track.begin(), track.end())) {
            tracks.emplace_back(data);
        }
    }

    // Events in tick order and, at one tick, in the order of the tracks and
    // of each track: the order a stable sort of all tracks' events one after
    // the other would give. Each track is in tick order already, so the
    // track whose next event is due first is taken, the earliest of ties.
    using Due = std::pair<std::uint64_t, std::size_t>;  // the next event's tick, the track
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i].done()) due.emplace(tracks[i].current().tick, i);
    }
    TrackWriter track(smf.size());
    std::uint64_t endTick = 0;
    while (!due.empty()) {
        const std::size_t i = due.top().second;
        due.pop();
        // A track stays on while its next event still comes first, which
        // spares the queue a pop and a push for each event of a busy track.
        for (;;) {
            const Event& e = tracks[i].current();
            if (e.status == kMetaStatus) {
                track.tempo(e);
            } else {
                track.channel(e);
            }
            endTick = std::max(endTick, e.tick);
            tracks[i].advance();
            if (tracks[i].done()) break;
            const Due next{tracks[i].current().tick, i};
            if (!due.empty() && due.top() < next) {
                due.push(next);
                break;
            }
        }
    }
    for (const TrackEvents& t : tracks) endTick = std::max(endTick, t.endTick());
    track.endOfTrack(endTick);

    const std::vector<std::uint8_t>& body = track.body();
    if (body.size() > 0xFFFFFFFFu) throw Error(tr("The merged track is too long for a MIDI file"));

    std::vector<std::uint8_t> out;
    out.reserve(22 + body.size());
    writeText(out, "MThd");
    writeBigEndian(out, 6, 4);
    writeBigEndian(out, 0, 2);  // format 0
    writeBigEndian(out, 1, 2);  // one track
    out.push_back(divisionHigh);
    out.push_back(divisionLow);
    writeText(out, "MTrk");
    writeBigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace chirpomat
