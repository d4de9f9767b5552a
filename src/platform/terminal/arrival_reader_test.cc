// The reading thread on a pipe: each byte with the time it came, in order,
// and the end of the input told once the writer has gone.
#include "platform/terminal/arrival_reader.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

namespace mirnovet {
namespace {

// A pipe whose read end the reader reads and whose write end the test has.
class TestPipe {
 public:
  TestPipe() { EXPECT_EQ(pipe(ends_), 0); }
  ~TestPipe() {
    CloseWriter();
    close(ends_[0]);
  }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;
  int reader() const { return ends_[0]; }
  void Write(std::string_view bytes) {
    EXPECT_EQ(write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

// The next byte, waiting on the reader's wake-up as the program does.
KeyInput::Arrived NextByte(ArrivalReader& reader) {
  for (;;) {
    if (const std::optional<KeyInput::Arrived> byte = reader.Take()) return *byte;
    pollfd ready{reader.ReadyDescriptor(), POLLIN, 0};
    poll(&ready, 1, -1);
  }
}

TEST(ArrivalReaderTest, StampsEachByteWhenItCameAndKeepsTheOrder) {
  TestPipe pipe;
  ArrivalReader reader(pipe.reader());
  pipe.Write("\x1b");
  const KeyInput::Arrived esc = NextByte(reader);
  // The letter is written only after the Esc was taken: it cannot have
  // come less than the pause after it, however busy the machine.
  const auto pause = std::chrono::milliseconds(30);
  std::this_thread::sleep_for(pause);
  pipe.Write("qr");
  const KeyInput::Arrived q = NextByte(reader);
  const KeyInput::Arrived r = NextByte(reader);
  EXPECT_EQ(esc.byte, 0x1b);
  EXPECT_EQ(q.byte, 'q');
  EXPECT_EQ(r.byte, 'r');
  EXPECT_GE(q.arrival - esc.arrival, pause);
  EXPECT_EQ(r.arrival, q.arrival);  // written together, read together
  EXPECT_FALSE(reader.Take());
  EXPECT_FALSE(reader.Gone());
}

// The program looks for bytes before it looks for the end: what came
// before the writer went is still there once the end is told.
TEST(ArrivalReaderTest, KeepsTheBytesThatCameBeforeTheEnd) {
  TestPipe pipe;
  ArrivalReader reader(pipe.reader());
  pipe.Write("xy");
  pipe.CloseWriter();
  while (!reader.Gone()) {
    pollfd ready{reader.ReadyDescriptor(), POLLIN, 0};
    poll(&ready, 1, -1);
    char drained[64];
    while (read(reader.ReadyDescriptor(), drained, sizeof drained) > 0) {
    }
  }
  EXPECT_EQ(NextByte(reader).byte, 'x');
  EXPECT_EQ(NextByte(reader).byte, 'y');
  EXPECT_FALSE(reader.Take());
}

}  // namespace
}  // namespace mirnovet
