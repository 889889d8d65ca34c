// Frame-map files that arrive through a FIFO, as from a pipeline or a
// program that writes the file while the call reads it. A read returns
// whatever has arrived, so a call that has seen the end of the entry list
// returns at once, even while the writer keeps the pipe open; and a file
// that arrives in small pieces reads exactly as it does from disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cases/behaviour_cases.h"
#include "cases/case_runner.h"
#include "testing/guarded_call.h"
#include "testing/library_loader.h"
#include "testing/temp_folder.h"

namespace parseqvm_tests {
namespace {

Outcome call(const std::string& path, std::int32_t out_len) {
  return guarded_call(library_under_test().parse(), path, out_len);
}

// The writing end of a FIFO, run on a thread of its own while the call reads
// the other end. It sends `bytes` in pieces of the given sizes (in turn;
// all at once when none are given); after each piece it waits until the
// reader has taken every byte in the pipe, so that each read the call makes
// returns one piece. Then it keeps the pipe open until the call has
// returned, or for at most `hold` if the call does not return, and closes
// it. A call that
// never opens the FIFO, or stops reading early, ends the writing too.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::string bytes,
             std::vector<std::size_t> pieces, std::chrono::milliseconds hold)
      : path_(std::move(path)),
        bytes_(std::move(bytes)),
        pieces_(std::move(pieces)),
        hold_(hold),
        thread_([this] { run(); }) {}
  ~FifoWriter() {
    call_returned();
    if (thread_.joinable()) thread_.join();
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  // Tells the writer that the call has returned.
  void call_returned() { returned_ = true; }
  // Waits for the writer to finish; true when it still held the pipe open
  // when the call returned, rather than having given up waiting.
  bool held_until_return() {
    thread_.join();
    return !gave_up_;
  }
  std::chrono::steady_clock::time_point last_byte_sent() const {
    return last_byte_sent_;
  }

 private:
  void run() {
    // Without a reader a non-blocking open fails; a call that never opens
    // the file must not leave the writer waiting for one.
    int fd = -1;
    while (fd < 0 && !returned_) {
      fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::yield();
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    std::size_t sent = 0;
    for (std::size_t turn = 0; sent < bytes_.size() && !returned_; ++turn) {
      std::size_t piece = bytes_.size() - sent;
      if (!pieces_.empty())
        piece = std::min(piece, pieces_[turn % pieces_.size()]);
      const ssize_t wrote = write(fd, bytes_.data() + sent, piece);
      if (wrote <= 0) break;  // the reader has closed its end
      sent += static_cast<std::size_t>(wrote);
      if (!pieces_.empty()) wait_until_drained(fd);
    }
    last_byte_sent_ = std::chrono::steady_clock::now();
    const auto give_up = last_byte_sent_ + hold_;
    while (!returned_ && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    gave_up_ = !returned_;
    close(fd);
  }

  void wait_until_drained(int fd) {
    int unread = 1;
    while (!returned_ && ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) {
      std::this_thread::yield();
    }
  }

  std::string path_;
  std::string bytes_;
  std::vector<std::size_t> pieces_;
  std::chrono::milliseconds hold_;
  std::atomic<bool> returned_{false};
  bool gave_up_ = false;
  std::chrono::steady_clock::time_point last_byte_sent_;
  std::thread thread_;
};

class Fifo : public ::testing::Test {
 protected:
  void SetUp() override {
    // A call that stops reading early closes its end while the writer may
    // still write; the writer sees that as a failed write.
    signal(SIGPIPE, SIG_IGN);
    ASSERT_FALSE(folder_.path().empty());
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }

  // Reads `bytes` through the FIFO, sent as FifoWriter sends them and
  // closed after the last piece.
  Outcome call_through_fifo(const std::string& bytes, std::int32_t out_len,
                            std::vector<std::size_t> pieces = {}) {
    FifoWriter writer(fifo_, bytes, std::move(pieces),
                      std::chrono::milliseconds(0));
    const Outcome outcome = call(fifo_, out_len);
    writer.call_returned();
    return outcome;
  }

  // Long enough for any machine; a call still waiting after it is waiting
  // for the writer to close.
  static constexpr std::chrono::milliseconds kLongestHold{10000};

  TempFolder folder_;
  std::string fifo_ = folder_.file("frame-map.fifo");
};

// The end value closes the list: the call returns with the writer still
// holding the pipe open, whatever follows the end value, with every line
// end.
TEST_F(Fifo, ReturnsAtTheEndValueWhileTheWriterHoldsThePipe) {
  struct HeldCase {
    const char* name;
    std::string bytes;
  };
  std::string crlf;
  std::string lone_cr;
  for (const char c : example_file(0)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
    lone_cr += c == '\n' ? '\r' : c;
  }
  const std::vector<HeldCase> cases = {
      {"LF line ends", example_file(0)},
      {"CR LF line ends", crlf},
      {"lone CR line ends", lone_cr},
      {"text after the end value", example_file(0) + "never read\n"},
      {"count pictures", example_file(1)},
  };
  for (const HeldCase& held : cases) {
    SCOPED_TRACE(held.name);
    const std::string file = folder_.file("file.qvm");
    ASSERT_TRUE(write_file(file, held.bytes));
    const Outcome expected = call(file, 20);
    ASSERT_NE(expected.out(0), kUntouched);

    FifoWriter writer(fifo_, held.bytes, {}, kLongestHold);
    const Outcome outcome = call(fifo_, 20);
    const auto returned = std::chrono::steady_clock::now();
    writer.call_returned();
    EXPECT_TRUE(writer.held_until_return())
        << "the call waited for the writer to close the pipe";
    EXPECT_EQ(outcome, expected);
    std::printf("%s: returned %lld us after the last byte was sent\n",
                held.name,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(
                        returned - writer.last_byte_sent())
                        .count()));
  }
}

// Every behaviour case of a few kilobytes, sent a few bytes a read, gives
// what the same file on disk gives: the reader's chunks end wherever the
// pieces do, inside numbers, keys and CR LF pairs.
TEST_F(Fifo, FileSentInSmallPiecesReadsAsTheFile) {
  const std::vector<std::size_t> pieces = {1, 2, 3, 5, 8, 13, 1, 1, 4};
  const std::string file = folder_.file("file.qvm");
  int tried = 0;
  for (const BehaviourCase& test_case : behaviour_cases()) {
    if (test_case.file.size() > 2048) continue;
    SCOPED_TRACE(test_case.name);
    ASSERT_TRUE(write_file(file, test_case.file));
    const Outcome expected = call(file, test_case.out_len);
    EXPECT_EQ(call_through_fifo(test_case.file, test_case.out_len, pieces),
              expected);
    ++tried;
  }
  EXPECT_GT(tried, 100);
}

// A writer that sends nothing and closes: an empty file, which fails the
// call before anything is written.
TEST_F(Fifo, WriterThatSendsNothingGivesZeroAndTouchesNothing) {
  const Outcome outcome = call_through_fifo("", 20);
  EXPECT_EQ(outcome, Outcome::untouched(20));
}

}  // namespace
}  // namespace parseqvm_tests
