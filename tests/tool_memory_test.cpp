// qvminfo's memory does not grow with the input: a file of ten million
// marks is reported in text and JSON, and an endless stream of marks on
// standard input is read for a while, each within a fixed bound on the
// tool's peak resident memory. The JSON is checked to be one valid document
// as it streams out, without building it in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_folder.h"

extern char** environ;

namespace parseqvm_tests {
namespace {

// A sanitizer's runtime keeps freed blocks in quarantine and maps shadow
// memory, so under one the tool's resident memory says nothing of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFootprintIsTheTools = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kFootprintIsTheTools = false;
#else
constexpr bool kFootprintIsTheTools = true;
#endif
#else
constexpr bool kFootprintIsTheTools = true;
#endif

constexpr long kMostKilobytes = 64 * 1024;
constexpr std::uint32_t kMarks = 10'000'000;

const char kHeader[] = "QuorvelFrameMap\n1\nField_Operation=0\nFrame_Rate=25\n";

// Group `g`: a header whose identifier pair is new, and one picture.
std::string group(std::uint32_t g) {
  return "7 " + std::to_string(g % 1000) + " 0 " + std::to_string(g) + " 1 2\n";
}

bool write_marks_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::string bytes = kHeader;
  for (std::uint32_t g = 0; g < kMarks; ++g) {
    bytes += group(g);
    if (bytes.size() >= (1u << 20)) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      bytes.clear();
    }
  }
  bytes += "9\n";
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0;
}

// A running qvminfo with standard input and output of its own.
struct Running {
  pid_t pid = -1;
  int input = -1;   // written by the test, or -1
  int output = -1;  // read by the test, or -1 when it goes to /dev/null
};

Running start_tool(const std::vector<std::string>& arguments, bool feed,
                   bool read_output) {
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  if (feed && pipe2(in_pipe, O_CLOEXEC) != 0) return {};
  if (read_output && pipe2(out_pipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feed) {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (read_output) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words = {QVMINFO_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Running running;
  if (posix_spawn(&running.pid, QVMINFO_PATH, &actions, nullptr, argv.data(),
                  environ) != 0) {
    running.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (feed) {
    close(in_pipe[0]);
    running.input = in_pipe[1];
  }
  if (read_output) {
    close(out_pipe[1]);
    running.output = out_pipe[0];
  }
  return running;
}

// Waits for the tool; its exit status and peak resident memory in KiB.
std::pair<int, long> finish(const Running& running) {
  int status = 0;
  rusage usage{};
  if (wait4(running.pid, &status, 0, &usage) != running.pid) return {-1, 0};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// Counts the marks of a JSON report as it is parsed, keeping nothing else.
struct MarkCounter : nlohmann::json_sax<nlohmann::json> {
  std::uint64_t start_frames = 0;
  std::uint64_t frame_counts = 0;
  bool key(string_t& name) override {
    if (name == "start_frame") ++start_frames;
    if (name == "frame_count") ++frame_counts;
    return true;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception&) override {
    return false;
  }
};

TEST(QvminfoMemory, TenMillionMarksInTextAndJson) {
  if (!kFootprintIsTheTools)
    GTEST_SKIP() << "resident memory under a sanitizer";
  TempFolder folder;
  const std::string path = folder.file("marks.qvm");
  ASSERT_TRUE(write_marks_file(path));

  const Running text = start_tool({path}, false, true);
  ASSERT_GT(text.pid, 0);
  std::FILE* text_out = fdopen(text.output, "rb");
  std::uint64_t rows = 0;
  std::string last_row;
  char line[256];
  while (std::fgets(line, sizeof line, text_out) != nullptr) {
    const std::string row = line;
    if (row.size() == 45) {  // the table's width
      ++rows;
      last_row = row;
    }
  }
  std::fclose(text_out);
  const auto [text_status, text_peak] = finish(text);
  EXPECT_EQ(text_status, 0);
  EXPECT_EQ(rows, kMarks + 1) << "the table's heading and its rows";
  char expected_row[64];
  std::snprintf(expected_row, sizeof expected_row, "%7u%12u%12d%13u\n",
                kMarks - 1, kMarks - 1, 1, kMarks - 1);
  EXPECT_EQ(last_row, expected_row);
  EXPECT_LT(text_peak, kMostKilobytes);

  const Running json = start_tool({"--json", path}, false, true);
  ASSERT_GT(json.pid, 0);
  std::FILE* json_out = fdopen(json.output, "rb");
  MarkCounter counter;
  EXPECT_TRUE(nlohmann::json::sax_parse(json_out, &counter));
  std::fclose(json_out);
  const auto [json_status, json_peak] = finish(json);
  EXPECT_EQ(json_status, 0);
  EXPECT_EQ(counter.start_frames, kMarks);
  EXPECT_EQ(counter.frame_counts, 1u);
  EXPECT_LT(json_peak, kMostKilobytes);
}

TEST(QvminfoMemory, EndlessMarksOnStandardInput) {
  if (!kFootprintIsTheTools)
    GTEST_SKIP() << "resident memory under a sanitizer";
  std::signal(SIGPIPE, SIG_IGN);
  const Running text = start_tool({"-"}, true, false);
  const Running json = start_tool({"--json", "-"}, true, false);
  ASSERT_GT(text.pid, 0);
  ASSERT_GT(json.pid, 0);
  std::string bytes = kHeader;
  std::uint64_t written = 0;
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Twenty seconds and at least 100 MiB, whichever takes longer, so that a
  // slow machine writes as long a stream as a fast one.
  constexpr std::uint64_t kLeastBytes = std::uint64_t{100} << 20;
  for (std::uint32_t g = 0;
       std::chrono::steady_clock::now() < until || written <= kLeastBytes;) {
    for (const std::uint32_t end = g + 10000; g < end; ++g) bytes += group(g);
    for (const int input : {text.input, json.input}) {
      ASSERT_EQ(write(input, bytes.data(), bytes.size()),
                static_cast<ssize_t>(bytes.size()));
    }
    written += bytes.size();
    bytes.clear();
  }
  close(text.input);
  close(json.input);
  for (const Running& running : {text, json}) {
    const auto [status, peak] = finish(running);
    EXPECT_EQ(status, 0) << "an end of input ends the list";
    EXPECT_LT(peak, kMostKilobytes);
  }
  EXPECT_GT(written, kLeastBytes) << "a stream of some length";
}

}  // namespace
}  // namespace parseqvm_tests
