// What a reading tells its observer: the key lines as the header reader saw
// them, group headers with fields that could not be read, and how and where
// the entry list ended, with offsets counted in the file's own bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interface/allocator.h"
#include "interface/call_results.h"
#include "interface/read_frame_map.h"
#include "testing/memory_byte_source.h"

namespace parseqvm {
namespace {

class Results final : public CallResults {
 public:
  bool add(const SegmentMark&) override { return true; }
  void write_frame_rate(std::int32_t) override {}
  void write_frame_count(std::uint32_t) override {}
};

class Recorder final : public ReadObserver {
 public:
  void header_read(const HeaderReport& report) override { header = report; }
  void group_fields_unread(std::uint64_t offset, int fields_read) override {
    unread.push_back({offset, fields_read});
  }
  void list_ended(const ListEnd& list_end) override {
    end = list_end;
    ended = true;
  }

  HeaderReport header;
  struct Unread {
    std::uint64_t offset;
    int fields_read;
  };
  std::vector<Unread> unread;
  ListEnd end;
  bool ended = false;
};

const std::string kHeader =
    "QuorvelFrameMap\n1\nField_Operation=1\nFrame_Rate=25\n";

Recorder read(const std::string& file, std::size_t chunk = 4096) {
  parseqvm_tests::MemoryByteSource source(file, chunk);
  Results results;
  HeapAllocator allocator;
  Recorder recorder;
  EXPECT_EQ(read_frame_map(source, results, allocator, &recorder).status,
            ReadStatus::kSucceeded);
  return recorder;
}

TEST(ReadObserver, HearsHowAndWhereTheListEnded) {
  using Reason = ListEnd::Reason;
  const std::uint64_t list = kHeader.size();
  const struct {
    std::string entries;
    Reason reason;
    std::uint64_t offset;  // from the start of the entry list
    std::int32_t value;
    std::string token;
  } cases[] = {
      {"2\n2\n9\n", Reason::kEndValue, 4, 9, ""},
      {"2 -3 2", Reason::kEndValue, 2, -3, ""},
      {"2 12", Reason::kEndValue, 2, 12, ""},
      {"2\n2\n", Reason::kEndOfInput, 4, 0, ""},
      {"", Reason::kEndOfInput, 0, 0, ""},
      {"2\r\n2 \x1A 9", Reason::kEndOfFileByte, 5, 0, ""},
      {"2 2 abc def", Reason::kNotANumber, 4, 0, "abc"},
      {"2 x", Reason::kNotANumber, 2, 0, "x"},
      {"2 +", Reason::kNotANumber, 2, 0, "+"},
      {"2 2xX", Reason::kNotANumber, 4, 0, "X"},
      // A group header without a first picture flag ends the list there.
      {"2 7 0 0 1 1 Q", Reason::kNotANumber, 12, 0, "Q"},
  };
  for (const auto& c : cases) {
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(c.entries + ", chunks of " + std::to_string(chunk));
      const Recorder recorder = read(kHeader + c.entries, chunk);
      ASSERT_TRUE(recorder.ended);
      EXPECT_EQ(recorder.end.reason, c.reason);
      EXPECT_EQ(recorder.end.offset, list + c.offset);
      EXPECT_EQ(recorder.end.value, c.value);
      // The token as far as the reader's chunk holds it.
      const std::string token(recorder.end.token,
                              recorder.end.token + recorder.end.token_length);
      EXPECT_EQ(token, c.token.substr(0, chunk));
    }
  }
}

TEST(ReadObserver, KeepsATokenToItsFirst32Bytes) {
  const Recorder recorder = read(kHeader + "2 " + std::string(40, 'q'));
  EXPECT_EQ(recorder.end.token_length, ListEnd::kTokenBytes);
}

TEST(ReadObserver, HearsTheKeyLinesAsRead) {
  const Recorder good = read(kHeader + "9");
  EXPECT_TRUE(good.header.field_operation.read);
  EXPECT_EQ(good.header.field_operation.value, 1);
  EXPECT_EQ(good.header.field_operation.offset, 18u);
  EXPECT_TRUE(good.header.frame_rate.read);
  EXPECT_EQ(good.header.frame_rate.value, 25);
  EXPECT_EQ(good.header.list_offset, kHeader.size());

  const Recorder misspelt =
      read("QuorvelFrameMap\n1\nField_operation=1\nFrame_Rate=25\n2 9");
  EXPECT_FALSE(misspelt.header.field_operation.read);
  EXPECT_FALSE(
      misspelt.header.frame_rate.read);  // its F was taken by the first
}

TEST(ReadObserver, HearsOfGroupHeadersWithFieldsUnread) {
  const std::string entries = "2\n7 0 0 1 1 2\n7 0 zz 2\n9";
  const Recorder recorder = read(kHeader + entries);
  ASSERT_EQ(recorder.unread.size(), 1u);
  EXPECT_EQ(recorder.unread[0].offset, kHeader.size() + 14);
  EXPECT_EQ(recorder.unread[0].fields_read, 1);
}

}  // namespace
}  // namespace parseqvm
