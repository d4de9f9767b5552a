// One inflate() call at a time, 64 KiB of packed bytes read as zlib needs
// them; gzip framing (window bits 16 + 15) has zlib read each member's
// header and check its length, and a member that ends is followed by the
// next, as gunzip reads concatenated files. The CRC of a member (the gzip
// trailer's, or the one a ZIP directory gives) is worked out from the kept
// bytes only once the member has been read to its end.
#include "platform/compressed/inflated_source.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/base/little_endian.h"
#include "platform/compressed/unpacked_bytes.h"
#include "platform/compressed/zlib_functions.h"

namespace mirnovet {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// The least a step unpacks: a read a little further on costs a step of
// its own, not a chunk more than it needs.
constexpr std::size_t kLeastStep = 4 * 1024;

enum class Step : std::uint8_t { kMore, kEnded, kFault };

std::atomic<std::uint64_t> unpackedInProcess{0};
thread_local std::uint64_t unpackAhead = 0;

// The stream being inflated, one step at a time.
class Inflater {
 public:
  explicit Inflater(PackedStream stream)
      : stream_(std::move(stream)),
        in_(std::make_unique_for_overwrite<std::uint8_t[]>(kChunk)),
        out_(std::make_unique_for_overwrite<std::uint8_t[]>(kChunk)) {
    zlib_ = Zlib();
    if (zlib_ == nullptr) {
      fault_ = InflateFault::kNoZlib;
      return;
    }
    const int bits = stream_.framing == Framing::kGzip ? 16 + MAX_WBITS : -MAX_WBITS;
    if (zlib_->InflateInit(&z_, bits) != Z_OK) {
      fault_ = InflateFault::kDamaged;
      return;
    }
    open_ = true;
    // The check value is worked out only for a member read to its end,
    // from the bytes kept (CheckMember): most images are read only in part.
    if (zlib_->inflateValidate != nullptr) zlib_->inflateValidate(&z_, 0);
  }
  ~Inflater() {
    if (open_) zlib_->inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  InflateFault fault() const { return fault_; }
  // How many packed bytes the steps so far have taken in.
  std::uint64_t Taken() const { return read_ - z_.avail_in; }

  // The CRC of the member that the last step ended, once.
  std::optional<std::uint32_t> TakeEndedMember() { return std::exchange(endedCrc_, std::nullopt); }

  // Unpacks the next bytes into `made` (perhaps none, at most about
  // `wanted`); kEnded once the stream is over.
  Step Next(std::span<const std::uint8_t>& made, std::uint64_t wanted = kChunk) {
    made = {};
    if (fault_ != InflateFault::kNone) return Step::kFault;
    if (ended_) return Step::kEnded;
    if (z_.avail_in == 0 && !Refill()) return Step::kFault;
    if (memberEnded_) return NextMember();
    z_.next_out = out_.get();
    const std::size_t room = std::clamp<std::uint64_t>(wanted, kLeastStep, kChunk);
    z_.avail_out = static_cast<uInt>(room);
    const int status = zlib_->inflate(&z_, Z_NO_FLUSH);
    made = std::span(out_.get(), room - z_.avail_out);
    if (status == Z_BUF_ERROR && z_.avail_in == 0 && read_ == stream_.length) {
      return Fail(InflateFault::kCutShort);
    }
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return Fail(InflateFault::kDamaged);
    }
    if (status == Z_STREAM_END) return MemberEnded();
    return Step::kMore;
  }

 private:
  Step Fail(InflateFault fault) {
    fault_ = fault;
    return Step::kFault;
  }

  // More packed bytes when zlib has used up what it had; at the end of
  // the packed bytes, none (Next then sees whether the stream is over).
  bool Refill() {
    if (read_ == stream_.length) return true;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, stream_.length - read_));
    if (!stream_.packed->ReadAt(stream_.start + read_, std::span(in_.get(), count))) {
      fault_ = InflateFault::kUnreadable;
      return false;
    }
    read_ += count;
    z_.next_in = in_.get();
    z_.avail_in = static_cast<uInt>(count);
    return true;
  }

  // The CRC the member's bytes must have: the gzip trailer's first four
  // bytes (the last eight that zlib took in), or the one given.
  Step MemberEnded() {
    if (stream_.framing == Framing::kRawDeflate) {
      ended_ = true;
      endedCrc_ = stream_.crc;
      return Step::kEnded;
    }
    std::array<std::uint8_t, 4> crc{};
    const std::uint64_t taken = read_ - z_.avail_in;
    if (taken < 8 || !stream_.packed->ReadAt(stream_.start + taken - 8, crc)) {
      return Fail(InflateFault::kUnreadable);
    }
    endedCrc_ = Little32(crc, 0);
    memberEnded_ = true;
    return Step::kMore;
  }

  // After a gzip member: another member, or the end (anything else after
  // a member is padding, as gunzip treats trailing zeros).
  Step NextMember() {
    if (z_.avail_in == 0 || z_.next_in[0] != 0x1F) {
      ended_ = true;
      return Step::kEnded;
    }
    zlib_->inflateReset(&z_);
    memberEnded_ = false;
    return Step::kMore;
  }

  PackedStream stream_;
  const ZlibFunctions* zlib_ = nullptr;
  z_stream z_{};
  bool open_ = false;
  // Left unset: every byte is written before it is read.
  std::unique_ptr<std::uint8_t[]> in_;
  std::unique_ptr<std::uint8_t[]> out_;
  std::uint64_t read_ = 0;
  std::optional<std::uint32_t> endedCrc_;
  bool memberEnded_ = false;
  bool ended_ = false;
  InflateFault fault_ = InflateFault::kNone;
};

}  // namespace

struct InflatedSource::State {
  explicit State(PackedStream stream) : inflater(std::move(stream)) {}
  Inflater inflater;
  UnpackedBytes kept;
  bool ended = false;
  std::uint64_t memberStart = 0;  // where the member being inflated starts
};

InflatedSource::InflatedSource(PackedStream stream, std::uint64_t size)
    : state_(std::make_unique<State>(std::move(stream))), size_(size) {}

InflatedSource::~InflatedSource() = default;

std::uint64_t InflatedSource::Unpacked() const {
  return state_->kept.size();
}

bool InflatedSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (offset > size_ || buffer.size() > size_ - offset) return false;
  return Reach(offset + buffer.size()) && state_->kept.ReadAt(offset, buffer);
}

bool InflatedSource::Reach(std::uint64_t end) {
  end = std::min(end, size_);
  while (state_->kept.size() < end) {
    // The step that failed may have made the bytes asked for before it.
    if (!InflateMore(end - state_->kept.size())) {
      return state_->kept.size() >= end && state_->kept.size() < size_;
    }
  }
  // The last byte reached: the stream must end there, and its check value
  // hold.
  while (state_->kept.size() == size_ && !state_->ended) {
    if (!InflateMore(kChunk)) return false;
  }
  return true;
}

void InflatedSource::ReachAhead() {
  // A step makes up to a chunk more than asked: stopping two chunks short
  // never reaches the last byte.
  if (size_ <= 2 * kChunk) return;
  const std::uint64_t end = std::min(UnpackAhead::Bytes(), size_ - 2 * kChunk);
  // A disk's free space (zeros, or a format's fill) packs far smaller than
  // its files, and no first look at the files reads it: the reach stops
  // at the first stretch that packed so small, rather than spend its time
  // copying fill.
  constexpr std::uint64_t kStretch = 16 * 1024;
  constexpr std::uint64_t kFillRatio = 16;
  while (state_->kept.size() < end) {
    const std::uint64_t keptBefore = state_->kept.size();
    const std::uint64_t takenBefore = state_->inflater.Taken();
    if (!Reach(std::min(end, keptBefore + kStretch))) return;
    const std::uint64_t made = state_->kept.size() - keptBefore;
    if (made > kFillRatio * (state_->inflater.Taken() - takenBefore)) return;
  }
}

// One step on; the bytes it made kept, up to the size the stream was said
// to have.
bool InflatedSource::InflateMore(std::uint64_t wanted) {
  if (fault_ != InflateFault::kNone) return false;
  std::span<const std::uint8_t> made;
  const Step step = state_->inflater.Next(made, wanted);
  UnpackedBytes& kept = state_->kept;
  if (made.size() > size_ - kept.size()) {
    fault_ = size_ >= kUnpackLimit ? InflateFault::kTooLarge : InflateFault::kLonger;
    return false;
  }
  if (!kept.Append(made)) {
    fault_ = InflateFault::kTemporaryFile;
    return false;
  }
  unpackedInProcess.fetch_add(made.size(), std::memory_order_relaxed);
  if (step == Step::kFault) {
    fault_ = state_->inflater.fault();
    return false;
  }
  if (const std::optional<std::uint32_t> crc = state_->inflater.TakeEndedMember()) {
    if (!CheckMember(*crc)) return false;
  }
  if (step == Step::kEnded) {
    state_->ended = true;
    if (kept.size() < size_) {
      fault_ = InflateFault::kShorter;
      return false;
    }
  }
  return true;
}

// The bytes kept since the member started, against the CRC it must have.
bool InflatedSource::CheckMember(std::uint32_t crc) {
  const ZlibFunctions& zlib = *Zlib();
  UnpackedBytes& kept = state_->kept;
  const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
  uLong sum = zlib.crc32(0, nullptr, 0);
  for (std::uint64_t at = state_->memberStart; at < kept.size();) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, kept.size() - at));
    if (!kept.ReadAt(at, std::span(chunk.get(), count))) {
      fault_ = InflateFault::kTemporaryFile;
      return false;
    }
    sum = zlib.crc32(sum, chunk.get(), static_cast<uInt>(count));
    at += count;
  }
  state_->memberStart = kept.size();
  if (sum != crc) fault_ = InflateFault::kDamaged;
  return sum == crc;
}

std::optional<std::uint64_t> CountInflated(const PackedStream& stream, InflateFault& fault) {
  Inflater inflater(stream);
  std::uint64_t count = 0;
  while (true) {
    std::span<const std::uint8_t> made;
    const Step step = inflater.Next(made);
    count += made.size();
    if (count > kUnpackLimit) {
      fault = InflateFault::kTooLarge;
      return std::nullopt;
    }
    if (step == Step::kEnded) return count;
    if (step == Step::kFault) {
      fault = inflater.fault();
      return std::nullopt;
    }
  }
}

UnpackAhead::UnpackAhead(std::uint64_t bytes) : saved_(std::exchange(unpackAhead, bytes)) {}

UnpackAhead::~UnpackAhead() {
  unpackAhead = saved_;
}

std::uint64_t UnpackAhead::Bytes() {
  return unpackAhead;
}

std::uint64_t UnpackedInProcess() {
  return unpackedInProcess.load(std::memory_order_relaxed);
}

const char* DescribeInflateFault(InflateFault fault, Framing framing) {
  const bool gzip = framing == Framing::kGzip;
  switch (fault) {
    case InflateFault::kNone:
      return "";
    case InflateFault::kNoZlib:
      return kNoZlib;
    case InflateFault::kUnreadable:
      return gzip ? "not a disk image: a gzip file that cannot be read"
                  : "not a disk image: a ZIP file that cannot be read";
    case InflateFault::kDamaged:
      return gzip ? "not a disk image: a damaged gzip file"
                  : "not a disk image: a damaged ZIP file (member's data damaged)";
    case InflateFault::kCutShort:
      return gzip ? "not a disk image: a gzip file cut short"
                  : "not a disk image: a damaged ZIP file (member cut short)";
    case InflateFault::kShorter:
      return gzip ? "not a disk image: a gzip file shorter than its trailer says"
                  : "not a disk image: a damaged ZIP file (member's data damaged)";
    case InflateFault::kLonger:
      return gzip ? "not a disk image: a gzip file longer than its trailer says"
                  : "not a disk image: a damaged ZIP file (member longer than the directory "
                    "says)";
    case InflateFault::kTooLarge:
      return "not a disk image: it unpacks to more than any disk held";
    case InflateFault::kTemporaryFile:
      return "cannot unpack: the temporary file cannot be made or written";
  }
  return "";
}

}  // namespace mirnovet
