// Transcript of the line.
#include "transcript.h"

#include <cstdio>

namespace sim {

void Transcript::record(Direction direction, const uint8_t* data, size_t count, uint64_t time) {
    // An empty write records nothing and calls no listener, so no chunk ever holds zero bytes.
    if (count == 0) return;
    Chunk chunk{time, direction, std::vector<uint8_t>(data, data + count)};
    // The listener sees each write as its own chunk, even when it is merged below.
    if (listener_) listener_(chunk);
    // Merging needs the same direction and the same millisecond; two 3-byte writes from the
    // terminal at 1200 ms become one 6-byte chunk.
    if (!chunks_.empty() && chunks_.back().direction == direction && chunks_.back().time == time) {
        chunks_.back().bytes.insert(chunks_.back().bytes.end(), data, data + count);
    } else {
        chunks_.push_back(std::move(chunk));
    }
}

std::vector<uint8_t> Transcript::bytes(Direction direction) const { return bytesSince(0, direction); }

std::vector<uint8_t> Transcript::bytesSince(size_t first, Direction direction) const {
    std::vector<uint8_t> result;
    for (size_t i = first; i < chunks_.size(); ++i) {
        if (chunks_[i].direction == direction)
            result.insert(result.end(), chunks_[i].bytes.begin(), chunks_[i].bytes.end());
    }
    return result;
}

std::string Transcript::receivedText() const {
    const auto b = received();
    return std::string(b.begin(), b.end());
}

std::string Transcript::sentText() const {
    const auto b = sent();
    return std::string(b.begin(), b.end());
}

std::string formatChunk(const Chunk& chunk) {
    char head[40];
    // Time 12345 ms prints as "12.345" and 5 ms as "0.005", the remainder padded to three digits.
    std::snprintf(head, sizeof head, "%llu.%03llu %c", static_cast<unsigned long long>(chunk.time / 1000),
                  static_cast<unsigned long long>(chunk.time % 1000),
                  chunk.direction == Direction::FromTerminal ? '>' : '<');
    std::string line = head;
    std::string printable;
    for (uint8_t b : chunk.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
        // Bytes outside printable ASCII show as '.', keeping one text character per hex byte.
        printable += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
    }
    return line + "  |" + printable + "|";
}

}  // namespace sim
