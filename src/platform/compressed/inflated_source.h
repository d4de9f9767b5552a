// The bytes of a deflated stream (a gzip file, or a ZIP member), inflated
// only as far as they are read: the first read unpacks up to its end, a
// later read further on unpacks on from there, and a read that goes back
// is answered from what was kept (in memory, or an unlinked temporary file
// once past kUnpackInMemoryLimit). Nothing past the furthest byte read is
// ever unpacked or written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/byte_source.h"

namespace mirnovet {

enum class Framing : std::uint8_t {
  kGzip,        // gzip members, each CRC-checked by zlib, one after another
  kRawDeflate,  // a ZIP member's data: raw deflate, checked against `crc`
};

// Why the stream stopped yielding bytes.
enum class InflateFault : std::uint8_t {
  kNone,
  kNoZlib,         // the library cannot be loaded
  kUnreadable,     // the packed bytes cannot be read
  kDamaged,        // the stream or its check value is wrong
  kCutShort,       // the packed bytes end inside the stream
  kShorter,        // the stream ends before the size it was said to have
  kLonger,         // the stream goes on past the size it was said to have
  kTooLarge,       // past kUnpackLimit
  kTemporaryFile,  // the temporary file cannot be made or written
};

// The packed stream: `length` bytes of `packed` from `start`.
struct PackedStream {
  std::shared_ptr<ByteSource> packed;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  Framing framing = Framing::kGzip;
  std::optional<std::uint32_t> crc;  // kRawDeflate: the CRC the whole must have
};

class InflatedSource : public ByteSource {
 public:
  // A source of `size` bytes; nothing is read until ReadAt asks.
  InflatedSource(PackedStream stream, std::uint64_t size);
  ~InflatedSource() override;
  InflatedSource(const InflatedSource&) = delete;
  InflatedSource& operator=(const InflatedSource&) = delete;

  std::uint64_t Size() const override { return size_; }
  // False when the stream cannot give the bytes: Fault() says why.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

  // Unpacks up to `end` (at most the size) without copying anything out;
  // false as ReadAt is. Bytes unpacked before a fault are still answered:
  // a read fails only where its bytes could not be made.
  bool Reach(std::uint64_t end);

  // Unpacks as far as an UnpackAhead of this thread asks, short of the
  // stream's last bytes (whose check is left to the read that reaches
  // them); a fault met there is kept for the read that reaches it, so the
  // reads give what they would have given without.
  void ReachAhead();

  InflateFault Fault() const { return fault_; }
  // How many bytes have been unpacked and kept so far.
  std::uint64_t Unpacked() const;

 private:
  struct State;
  bool InflateMore(std::uint64_t wanted);
  bool CheckMember(std::uint32_t crc);

  std::unique_ptr<State> state_;
  std::uint64_t size_;
  InflateFault fault_ = InflateFault::kNone;
};

// While one lives, every stream opened on this thread is unpacked at once
// to `bytes` (ReachAhead): for a thread that opens disks ahead of their
// turn, so that the reads in their turn find their bytes made.
class UnpackAhead {
 public:
  explicit UnpackAhead(std::uint64_t bytes);
  ~UnpackAhead();
  UnpackAhead(const UnpackAhead&) = delete;
  UnpackAhead& operator=(const UnpackAhead&) = delete;

  // How far this thread's streams are unpacked at once; 0 without one.
  static std::uint64_t Bytes();

 private:
  std::uint64_t saved_;
};

// Inflates the whole stream only to count its bytes, keeping none: the
// size, or nullopt with `fault` set (kTooLarge past kUnpackLimit).
std::optional<std::uint64_t> CountInflated(const PackedStream& stream, InflateFault& fault);

// How many bytes every InflatedSource of this process has unpacked and
// kept so far, on any thread: what tests count to see how far an image was
// unpacked where its source is out of their reach.
std::uint64_t UnpackedInProcess();

// The reason for people, e.g. "a damaged gzip file".
const char* DescribeInflateFault(InflateFault fault, Framing framing);

}  // namespace mirnovet
