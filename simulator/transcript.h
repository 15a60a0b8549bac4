// Every byte that crossed the line, with the time it crossed, so tests can
// assert on the wire and the program can write it to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

enum class Direction {
    FromTerminal,  // the terminal wrote it
    ToTerminal,    // the equipment sent it
};

struct Chunk {
    uint64_t time;
    Direction direction;
    std::vector<uint8_t> bytes;
};

class Transcript {
public:
    // Bytes in one direction at one time extend the last chunk when it has
    // the same direction and time.
    void record(Direction direction, const uint8_t* data, size_t count, uint64_t time);

    const std::vector<Chunk>& chunks() const { return chunks_; }
    // All bytes in one direction, in order.
    std::vector<uint8_t> bytes(Direction direction) const;
    std::vector<uint8_t> received() const { return bytes(Direction::FromTerminal); }
    std::vector<uint8_t> sent() const { return bytes(Direction::ToTerminal); }
    // The same as text (handy for the modem dialogue).
    std::string receivedText() const;
    std::string sentText() const;
    // Everything from chunks()[first] on; a test can remember chunks().size()
    // and look only at what came after.
    std::vector<uint8_t> bytesSince(size_t first, Direction direction) const;
    void clear() { chunks_.clear(); }

    // Called with each chunk as it is recorded (before merging it).
    void setListener(std::function<void(const Chunk&)> listener) { listener_ = std::move(listener); }

private:
    std::vector<Chunk> chunks_;
    std::function<void(const Chunk&)> listener_;
};

// "12.345 > 00 10 99 66 A2  |....|": time in seconds, ">" from the terminal,
// "<" to it, hex bytes and their printable form.
std::string formatChunk(const Chunk& chunk);

}  // namespace sim
