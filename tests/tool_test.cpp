// qvminfo end to end: the built tool run on the bundled examples, on damaged
// copies of them and on rejected files, its JSON parsed and checked against
// the library's own answer for the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cases/case_runner.h"
#include "testing/library_loader.h"
#include "testing/temp_folder.h"

namespace parseqvm_tests {
namespace {

using nlohmann::json;

// One finished run of the tool. `status` is the exit status, or -1 when the command did not exit
// normally; `out` and `err` hold the exact bytes of standard output and standard error.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Reads in binary, so CR and 0x1A bytes come through as they are. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string read_all(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Puts a word in single quotes for the shell, where no character but the quote itself is special.
// A quote inside closes the string, adds an escaped quote and opens it again: a'b becomes
// 'a'\''b'.
std::string quoted(const std::string& word) {
  std::string result = "'";
  for (const char c : word) {
    if (c == '\'') {
      result += "'\\''";
    } else {
      result += c;
    }
  }
  return result + "'";
}

// Runs qvminfo with `arguments`; standard input comes from the file
// `input`, or through a pipe from it when `piped`.
ToolRun run_tool(const std::vector<std::string>& arguments,
                 const std::string& input = "/dev/null", bool piped = false) {
  // The outputs go to files in a folder of this run's own. The return expression reads them while
  // `folder` is still alive, so the result does not depend on the folder afterwards.
  TempFolder folder;
  std::string command =
      piped ? "cat " + quoted(input) + " | " + quoted(QVMINFO_PATH)
            : quoted(QVMINFO_PATH);
  for (const std::string& argument : arguments) {
    command.append(" ").append(quoted(argument));
  }
  // In a pipeline these redirections belong to its last command, which is the tool and not cat.
  // The shell's status is likewise that of the tool.
  command.append(" >").append(folder.file("out"));
  command.append(" 2>").append(folder.file("err"));
  // Left out when piped, because a redirection here would replace the pipe as the tool's standard
  // input.
  if (!piped) command.append(" <").append(quoted(input));
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_all(folder.file("out")),
          read_all(folder.file("err"))};
}

// Expects one complete JSON document on each line. json::parse throws on a line that is not one,
// blank lines included, which fails the calling test. Empty text gives an empty vector, so callers
// check the size or use at(0), which throws instead of reading out of range.
std::vector<json> json_lines(const std::string& text) {
  std::vector<json> objects;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    objects.push_back(json::parse(line));
  }
  return objects;
}

std::string example(const std::string& name) {
  return std::string(PARSEQVM_EXAMPLES_DIR) + "/" + name;
}

std::vector<std::string> every_example() {
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(PARSEQVM_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".qvm") files.push_back(entry.path());
  }
  // The order of a directory iterator is unspecified. Sorting gives the same argument order, and
  // so the same report order, on each run.
  std::sort(files.begin(), files.end());
  return files;
}

// What ParseQVM itself gives for a file, in the keys of the tool's JSON;
// null when the call fails.
json library_answer(const std::string& path) {
  // Room for the frame count, the frame rate and 100,000 marks of three elements: 300,002 in all.
  // Test files whose answer is taken from here have to stay within that many marks.
  constexpr std::int32_t kLength = 2 + 3 * 100000;
  std::vector<std::int32_t> out(kLength, kUntouched);
  const std::int32_t marks =
      library_under_test().parse()(path.c_str(), out.data(), kLength);
  // A result of 0 can also come from a file that is read well but has no marks. The first element
  // tells the two apart: it still holds the fill value when no frame count was written.
  if (marks == 0 && out[0] == kUntouched) return nullptr;
  json answer;
  // The library writes signed 32-bit elements while the report has unsigned frame numbers. Without
  // the cast a count above 2147483647 would compare as negative. The identifiers below stay
  // signed, since a pair may hold values such as -5.
  answer["frame_count"] = static_cast<std::uint32_t>(out[0]);
  answer["frame_rate"] = out[1];
  answer["marks"] = json::array();
  for (std::int32_t n = 0; n < marks; ++n) {
    // Marks follow the two leading elements in threes: mark 0 is at 2, 3 and 4, mark 1 at 5, 6 and
    // 7.
    const auto at = static_cast<std::size_t>(2 + 3 * n);
    answer["marks"].push_back(
        {{"id_first", out[at]},
         {"id_second", out[at + 1]},
         {"start_frame", static_cast<std::uint32_t>(out[at + 2])}});
  }
  return answer;
}

// The tool's report for `path` gives the library's numbers, or is an error
// exactly when the library rejects the file.
void expect_library_numbers(json report, const std::string& path) {
  SCOPED_TRACE(path);
  json answer = library_answer(path);
  if (answer.is_null()) {
    EXPECT_TRUE(report.contains("error")) << report;
    EXPECT_TRUE(report.contains("code")) << report;
    return;
  }
  // A fatal failure here returns from this helper alone; the calling test goes on to its next
  // step.
  ASSERT_FALSE(report.contains("error")) << report;
  // `report` is a copy that is not const, so operator[] adds a null for an absent key. An absent
  // field then shows up as a failed comparison with the library's number.
  EXPECT_EQ(report["frame_count"], answer["frame_count"]);
  EXPECT_EQ(report["frame_rate"], answer["frame_rate"]);
  EXPECT_EQ(report["marks"], answer["marks"]);
}

// The warning codes in the order of the report, which callers compare as a whole list. A report
// without a "warnings" key gives an empty list, because iterating over a JSON null yields nothing.
std::vector<std::string> codes(json report) {
  std::vector<std::string> result;
  for (const json& warning : report["warnings"]) {
    result.push_back(warning["code"]);
  }
  return result;
}

// All the examples go through a single run, so this also checks that a rejected file does not stop
// the files after it and that the reports keep the order of the arguments.
TEST(Qvminfo, ReportsEveryExampleAsTheLibraryDoes) {
  const std::vector<std::string> files = every_example();
  ASSERT_GE(files.size(), 10u);
  std::vector<std::string> arguments = {"--json"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const ToolRun run = run_tool(arguments);
  EXPECT_EQ(run.status, 1) << "version-2.qvm is rejected";
  std::vector<json> reports = json_lines(run.out);
  // Has to be fatal: the loop below indexes `reports` by the positions in `files`, which would
  // read past the end if a report were absent.
  ASSERT_EQ(reports.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(reports[i]["file"], files[i]);
    expect_library_numbers(reports[i], files[i]);
  }

  const ToolRun named =
      run_tool({"--json", example("film-pair-fields.qvm"),
                example("film-shift-fields.qvm"),
                example("film-count-pictures.qvm"), example("segments.qvm")});
  std::vector<json> film = json_lines(named.out);
  ASSERT_EQ(film.size(), 4u);
  EXPECT_EQ(film[0]["field_operation"], "pair fields");
  EXPECT_EQ(film[0]["frame_count"], 147);
  EXPECT_EQ(film[1]["field_operation"], "shift fields");
  EXPECT_EQ(film[2]["field_operation"], "count pictures");
  EXPECT_EQ(film[2]["field_operation_value"], 1);
  EXPECT_EQ(film[3]["marks"].size(), 5u);
  EXPECT_EQ(film[3]["pictures"], 120);
  // Compared with an empty array and not by size, so that the key has to be there: a null is not
  // equal to [].
  EXPECT_EQ(film[3]["warnings"], json::array());
}

// Line and column of a byte offset, counted the way the tool documents it.
std::pair<std::uint64_t, std::uint64_t> line_and_column(
    const std::string& bytes, std::size_t offset) {
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t n = 0; n < offset; ++n) {
    if (bytes[n] == '\n') {
      ++line;
      line_start = n + 1;
    }
  }
  return {line, offset - line_start + 1};
}

// Every cut of an example, and copies with a stray letter, a negative
// number or a byte 0x1A put in at every few bytes: the tool gives the
// library's numbers for each, and a list end that lies in the file.
TEST(Qvminfo, DamagedCopiesGiveTheLibrarysNumbers) {
  const std::string original = read_all(example("segments.qvm"));
  TempFolder folder;
  std::vector<std::string> files;
  std::vector<std::string> contents;
  // Keeps `files` and `contents` parallel, so that contents[i] holds the bytes of files[i]. The
  // name is the index, taken before the vector grows: 0.qvm, 1.qvm and so on. The ASSERT returns
  // from the lambda alone.
  auto add = [&](const std::string& bytes) {
    files.push_back(folder.file(std::to_string(files.size()) + ".qvm"));
    contents.push_back(bytes);
    ASSERT_TRUE(write_file(files.back(), bytes));
  };
  // Runs from the empty file to the whole one, both included. An original of 300 bytes gives 301
  // cuts here and 300 damaged copies below, three at each of 100 positions.
  for (std::size_t cut = 0; cut <= original.size(); ++cut) {
    add(original.substr(0, cut));
  }
  for (std::size_t at = 0; at < original.size(); at += 3) {
    // The letter replaces a byte and keeps the file's length, while the two lines below insert
    // theirs and move the rest along. The blank in "-2 " keeps the number from joining the digits
    // after it.
    add(original.substr(0, at) + "q" + original.substr(at + 1));
    add(original.substr(0, at) + "-2 " + original.substr(at));
    add(original.substr(0, at) + "\x1A" + original.substr(at));
  }
  std::vector<std::string> arguments = {"--json"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const ToolRun run = run_tool(arguments);
  std::vector<json> reports = json_lines(run.out);
  ASSERT_EQ(reports.size(), files.size());
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    expect_library_numbers(reports[i], files[i]);
    // Both sides rejected this copy, or the call above has already reported a failure. An error
    // report is not held to the cadence and list end checks that follow.
    if (reports[i].contains("error")) continue;
    ++accepted;
    // The picture reading found the library's pictures, frames and marks.
    const json& cadence = reports[i]["cadence"];
    ASSERT_TRUE(cadence.contains("stretches")) << cadence;
    std::uint64_t frames = 0;
    for (const json& stretch : cadence["stretches"]) {
      frames += stretch["frames"].get<std::uint64_t>();
    }
    EXPECT_EQ(frames, reports[i]["frame_count"].get<std::uint64_t>());
    SCOPED_TRACE(reports[i].dump());
    json& end = reports[i]["list_end"];
    const std::size_t offset = end["offset"];
    // The size itself is allowed, since a list that runs out of input ends just past the last
    // byte. The check is fatal because line_and_column reads each byte before the offset.
    ASSERT_LE(offset, contents[i].size());
    const auto [line, column] = line_and_column(contents[i], offset);
    EXPECT_EQ(end["line"], line);
    EXPECT_EQ(end["column"], column);
    const std::string reason = end["reason"];
    const std::vector<std::string> warned = codes(reports[i]);
    // Compares two truth values, so it holds in both directions: a list ended by an end value must
    // not carry the warning, and a list ended in another way must.
    EXPECT_EQ(reason == "end_value",
              std::count(warned.begin(), warned.end(), "no_end_value") == 0);
    if (reason == "end_of_input") {
      EXPECT_EQ(offset, contents[i].size());
    }
    if (reason == "end_of_file_byte") {
      EXPECT_EQ(contents[i][offset], '\x1A');
    }
    if (reason == "not_a_number") {
      const std::string token = end["token"];
      // Compares as many bytes as the token has, starting at the offset. This places the token
      // exactly and still holds when the report gives just the beginning of a long one.
      EXPECT_EQ(contents[i].compare(offset, token.size(), token), 0);
    }
  }
  // Keeps the loop from passing with nearly nothing checked, as it would if the tool and the
  // library both rejected the bulk of the copies.
  EXPECT_GT(accepted, files.size() / 2);
}

TEST(Qvminfo, DamagedExamplesSayWhereTheListEndedAndWhy) {
  const struct {
    const char* file;
    json list_end;
    std::vector<std::string> warnings;
  } cases[] = {
      {"segments.qvm",
       {{"reason", "end_value"},
        {"offset", 0},
        {"line", 125},
        {"column", 1},
        {"value", 9}},
       {}},
      {"cut-short.qvm",
       {{"reason", "end_of_input"}, {"offset", 0}, {"line", 29}, {"column", 6}},
       {"unreadable_group_field", "no_end_value"}},
      {"stray-token.qvm",
       {{"reason", "not_a_number"},
        {"offset", 0},
        {"line", 20},
        {"column", 2},
        {"token", "q"}},
       {"no_end_value"}},
      {"garbled-header.qvm",
       {{"reason", "not_a_number"},
        {"offset", 0},
        {"line", 53},
        {"column", 10},
        {"token", "l"}},
       {"unreadable_group_field", "no_end_value", "mark_after_last_frame"}},
      {"misspelt-key.qvm",
       {{"reason", "not_a_number"},
        {"offset", 0},
        {"line", 3},
        {"column", 7},
        {"token", "operation=1"}},
       {"unreadable_key", "unreadable_key", "no_end_value"}},
  };
  for (const auto& c : cases) {
    const std::string path = example(c.file);
    SCOPED_TRACE(path);
    const ToolRun run = run_tool({"--json", path});
    EXPECT_EQ(run.status, 0) << run.err;
    json report = json_lines(run.out).at(0);
    json expected = c.list_end;
    // Takes the offset out of the comparison by copying the reported one, leaving line, column and
    // reason to be checked. The objects are still compared whole, so a "token" beside an end
    // value, or a "value" beside a stray word, would fail.
    expected["offset"] = report["list_end"]["offset"];
    EXPECT_EQ(report["list_end"], expected);
    EXPECT_EQ(codes(report), c.warnings);
    for (const json& warning : report["warnings"]) {
      EXPECT_FALSE(warning["message"].get<std::string>().empty());
    }
    const ToolRun strict = run_tool({"--strict", path});
    // The same file that exits with 0 above exits with 1 under --strict as soon as it has a
    // warning. segments.qvm has none and shows that --strict alone does not reject.
    EXPECT_EQ(strict.status, c.warnings.empty() ? 0 : 1);
  }
}

// Small files with the entry list after the four header lines (50 bytes,
// lines 1 to 4).
TEST(Qvminfo, ListEndsReportTheirValueTokenAndPosition) {
  // Longer than what the report shows of a token: 40 letters go in and the first 32 are expected
  // back.
  const std::string long_token(40, 'z');
  const struct {
    std::string entries;
    int pictures;
    json list_end;
  } cases[] = {
      {"2 2 -2\n",
       2,
       {{"reason", "end_value"},
        {"offset", 54},
        {"line", 5},
        {"column", 5},
        {"value", -2}}},
      {"2\n4294967295\n",
       1,
       {{"reason", "end_value"},
        {"offset", 52},
        {"line", 6},
        {"column", 1},
        {"value", -1}}},
      {"2\r\n2\r\n  zz\r\n",
       2,
       {{"reason", "not_a_number"},
        {"offset", 58},
        {"line", 7},
        {"column", 3},
        {"token", "zz"}}},
      {"2 " + long_token,
       1,
       {{"reason", "not_a_number"},
        {"offset", 52},
        {"line", 5},
        {"column", 3},
        {"token", std::string(32, 'z')}}},
      {"2 \xFF\n",
       1,
       {{"reason", "not_a_number"},
        {"offset", 52},
        {"line", 5},
        {"column", 3},
        {"token", "\xEF\xBF\xBD"}}},
      {"2\n2\n",
       2,
       {{"reason", "end_of_input"},
        {"offset", 54},
        {"line", 7},
        {"column", 1}}},
      {"2\n2\x1A\n9\n",
       2,
       {{"reason", "end_of_file_byte"},
        {"offset", 53},
        {"line", 6},
        {"column", 2}}},
      {"",
       0,
       {{"reason", "end_of_input"},
        {"offset", 50},
        {"line", 5},
        {"column", 1}}},
  };
  TempFolder folder;
  std::vector<std::string> arguments = {"--json"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    arguments.push_back(folder.file(std::to_string(i) + ".qvm"));
    ASSERT_TRUE(write_file(arguments.back(), frame_map(0, cases[i].entries)));
  }
  std::vector<json> reports = json_lines(run_tool(arguments).out);
  ASSERT_EQ(reports.size(), std::size(cases));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i]["list_end"], cases[i].list_end) << cases[i].entries;
    // The entry that ended the list is not counted: "2 2 -2" gives two pictures, and an empty list
    // gives 0.
    EXPECT_EQ(reports[i]["pictures"], cases[i].pictures);
  }
}

TEST(Qvminfo, PositionsHoldFarIntoALargeFile) {
  // Well past the reader's first chunks: 300,000 lines of flags.
  std::string entries = "7 0 0 1 1 2\n";
  // The group line already ends with one flag, so these bring the count of pictures to 300,001.
  for (int n = 0; n < 300000; ++n) entries += "2\n";
  entries += "  x\n";
  TempFolder folder;
  const std::string path = folder.file("large.qvm");
  const std::string bytes = frame_map(0, entries);
  ASSERT_TRUE(write_file(path, bytes));
  json report = json_lines(run_tool({"--json", path}).out).at(0);
  EXPECT_EQ(report["list_end"]["reason"], "not_a_number");
  EXPECT_EQ(report["list_end"]["offset"], bytes.size() - 2);
  EXPECT_EQ(report["list_end"]["line"], 4 + 1 + 300000 + 1);
  EXPECT_EQ(report["list_end"]["column"], 3);
  EXPECT_EQ(report["pictures"], 300001);
}

TEST(Qvminfo, WarnsOfUnreadLinesAndFieldsAndMarksPastTheEnd) {
  TempFolder folder;
  const struct {
    std::string bytes;
    std::vector<std::string> warnings;
    // Can be shorter than `warnings`, because a mark after the last frame is reported without a
    // line. In the second case the header lines are 1 to 4, the first group 5, two flags 6 and 7,
    // and the cut header 8, so both warnings that have a line give 8.
    std::vector<int> lines;  // of the warnings that have one, in order
  } cases[] = {
      // No Frame_Rate line: only the rate is lost.
      {"QuorvelFrameMap\n1\nField_Operation=1\n2\n2\n9\n",
       {"unreadable_key"},
       {4}},
      // A header cut after its identifiers' first: the second keeps the
      // previous header's, and the flag is read from where it stopped.
      {frame_map(0, "7 0 0 1 1 2\n2\n2\n7 1 0 2"),
       {"unreadable_group_field", "no_end_value", "mark_after_last_frame"},
       {8, 8}},
      // A flag written as -2 ends the list.
      {frame_map(0, "2\n2\n2\n-2\n2\n2\n9\n"), {"unusual_end_value"}, {8}},
      // The last group starts in the trimmed tail.
      {frame_map(0, "7 0 0 1 1 2\n2\n2\n7 1 0 1 2 2\n9\n"),
       {"mark_after_last_frame"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The cases share one path, so each overwrites the file of the one before. The runs for a case
    // therefore have to finish before the next begins, as they do here.
    const std::string path = folder.file("warned.qvm");
    ASSERT_TRUE(write_file(path, c.bytes));
    const ToolRun run = run_tool({"--json", path});
    EXPECT_EQ(run.status, 0);
    json report = json_lines(run.out).at(0);
    expect_library_numbers(report, path);
    EXPECT_EQ(codes(report), c.warnings);
    std::vector<int> lines;
    for (const json& warning : report["warnings"]) {
      // contains comes first because operator[] would add a null "line" to the warning, and
      // converting that to int throws.
      if (warning.contains("line")) lines.push_back(warning["line"]);
    }
    EXPECT_EQ(lines, c.lines);

    const ToolRun text = run_tool({path});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(
        text.out.find("warnings          " + std::to_string(c.warnings.size())),
        std::string::npos)
        << text.out;
    // The text report prints the count on standard output and the messages on standard error.
    // Matching the whole line, from the path to the newline, ties the wording to the one in the
    // JSON.
    for (const json& warning : report["warnings"]) {
      EXPECT_NE(text.err.find("qvminfo: " + path + ": warning: " +
                              warning["message"].get<std::string>() + "\n"),
                std::string::npos)
          << text.err;
    }
    const ToolRun strict = run_tool({"--strict", "--json", path});
    EXPECT_EQ(strict.status, 1);
    // --strict changes the exit status and leaves the JSON byte for byte the same, so a program
    // that reads the reports need not know which mode was used.
    EXPECT_EQ(strict.out, run.out);
  }
}

TEST(Qvminfo, TextReportShowsPicturesListEndAndMarks) {
  const ToolRun run = run_tool({example("segments.qvm")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The column widths are part of what is matched. The row of figures is a mark: its number 4, the
  // identifiers 3 and 1, and start frame 96.
  for (const char* line :
       {"  frames            118\n", "  frame rate        25\n",
        "  field operation   pair fields (0)\n", "  pictures          120\n",
        "  entry list        ended by the end value 9 at line 125, column 1\n",
        "      4           3           1           96\n",
        "  warnings          0\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
  const ToolRun damaged = run_tool({example("stray-token.qvm")});
  // Without --strict a damaged list is still a successful run; the damage shows in the report and
  // in the warning alone.
  EXPECT_EQ(damaged.status, 0);
  EXPECT_NE(damaged.out.find("  entry list        ended by \"q\", which is not "
                             "a number, at line 20, column 2\n"),
            std::string::npos)
      << damaged.out;
  EXPECT_NE(damaged.err.find("warning: the entry list did not end with an end "
                             "value"),
            std::string::npos)
      << damaged.err;
}

// In a terminal, standard output and standard error show side by side: each
// warning is shown once, in the report. --strict says in the report that it
// rejected the file, and on standard error when the report goes elsewhere.
TEST(Qvminfo, EachWarningOnceInATerminalAndStrictRejectionSaid) {
  const std::string path = example("garbled-header.qvm");
  const std::string message = "its second identifier could not be read";
  TempFolder folder;
  // script gives the command a terminal for both outputs and copies what
  // it shows into the file.
  const std::string command =
      "script -qec " +
      quoted(quoted(QVMINFO_PATH) + " --strict " + quoted(path)) + " " +
      quoted(folder.file("terminal")) + " >/dev/null 2>&1 </dev/null";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1) << "--strict rejects the file";
  const std::string shown = read_all(folder.file("terminal"));
  // Counts the places where the text occurs. Both outputs land in the same recording, so a message
  // sent to each of them would be counted twice.
  auto count = [&shown](const std::string& text) {
    std::size_t found = 0;
    for (std::size_t at = shown.find(text); at != std::string::npos;
         at = shown.find(text, at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(count(message), 1u) << shown;
  EXPECT_EQ(count("rejected (--strict): 3 warnings"), 1u) << shown;

  // Here the outputs go to two files and not to a terminal, so standard error repeats the messages
  // and the rejection instead of leaving them to the report.
  const ToolRun strict = run_tool({"--strict", path});
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.out.find("  status            rejected (--strict): 3 "
                            "warnings\n"),
            std::string::npos)
      << strict.out;
  EXPECT_NE(strict.err.find("qvminfo: " + path +
                            ": rejected (--strict): 3 warnings\n"),
            std::string::npos)
      << strict.err;
  EXPECT_NE(strict.err.find(message), std::string::npos) << strict.err;
  const ToolRun lenient = run_tool({path});
  EXPECT_EQ(lenient.status, 0);
  EXPECT_EQ(lenient.out.find("status"), std::string::npos) << lenient.out;
}

// A file read through standard input, a pipe or /dev/stdin gets the report
// of the file itself.
TEST(Qvminfo, StandardInputAndPipesReportAsTheFileDoes) {
  TempFolder folder;
  std::string many;
  // Each group has a new identifier pair and so makes a mark. The 70,000 marks make the input
  // large and still fit the 100,000 that library_answer has room for.
  for (int g = 0; g < 70000; ++g) {
    many += "7 " + std::to_string(g) + " 0 " + std::to_string(g) + " 1 2 2\n";
  }
  const std::string large = folder.file("many.qvm");
  ASSERT_TRUE(write_file(large, frame_map(2, many + "9\n")));
  for (const std::string& path :
       {example("film-shift-fields.qvm"), example("film-count-pictures.qvm"),
        example("version-2.qvm"), example("crlf.qvm"), example("cut-short.qvm"),
        large}) {
    SCOPED_TRACE(path);
    const ToolRun named = run_tool({"--json", path});
    json expected = json_lines(named.out).at(0);
    expect_library_numbers(expected, path);
    // The name is the one field that may differ. Everything else, down to the wording of the error
    // for version-2.qvm, has to equal the report of the named file.
    expected["file"] = "-";
    // A redirected file can be seeked in and a pipe cannot, so the two runs cover both kinds of
    // standard input.
    for (const bool piped : {false, true}) {
      const ToolRun run = run_tool({"--json", "-"}, path, piped);
      EXPECT_EQ(run.status, named.status);
      EXPECT_EQ(json_lines(run.out).at(0), expected);
    }
    expected["file"] = "/dev/stdin";
    const ToolRun device = run_tool({"--json", "/dev/stdin"}, path, true);
    EXPECT_EQ(json_lines(device.out).at(0), expected);
  }
  const ToolRun text = run_tool({"-"}, example("segments.qvm"));
  // rfind with position 0 can match at the very start alone, so this says that the report begins
  // with that heading.
  EXPECT_EQ(text.out.rfind("standard input\n", 0), 0u) << text.out;
  // Naming standard input twice is a usage error, hence 2 and not the 1 of a rejected file.
  EXPECT_EQ(run_tool({"-", "-"}).status, 2);
}

TEST(Qvminfo, RejectedFilesGetACodeAndTheirReason) {
  TempFolder folder;
  const struct {
    std::string name;
    // The UTF-16 rows state their length because they hold zero bytes, at which a string made from
    // a plain literal would end.
    std::string bytes;
    const char* code;
    const char* error_begins;
  } cases[] = {
      {"missing.qvm", "", "cannot_open",
       "cannot be opened: No such file or directory"},
      {"text.qvm", "hello\n", "not_frame_map", "not a frame-map file"},
      {"empty.qvm", "", "empty", "empty file"},
      {"bom.qvm", "\xEF\xBB\xBFQuorvelFrameMap\n1\n", "byte_order_mark",
       "begins with a UTF-8 byte-order mark"},
      {"utf16le.qvm", std::string("\xFF\xFEQ\0u\0", 6), "utf16", "UTF-16 text"},
      {"utf16be.qvm", std::string("\0Q\0u\0o", 6), "utf16", "UTF-16 text"},
      {"v2.qvm", "QuorvelFrameMap\n2\n", "unsupported_version",
       "unsupported version"},
  };
  std::vector<std::string> arguments = {"--json"};
  for (const auto& c : cases) {
    arguments.push_back(folder.file(c.name));
    // Left unwritten, so that opening it fails; its empty `bytes` would otherwise make it a second
    // empty file.
    if (c.name != "missing.qvm") {
      ASSERT_TRUE(write_file(arguments.back(), c.bytes));
    }
  }
  // The folder itself stands as a path that opens but is no file, and a good file comes last to
  // show that the rejections before it do not end the run. That makes the two reports beyond the
  // cases.
  arguments.push_back(folder.path());
  arguments.push_back(example("crlf.qvm"));
  const ToolRun run = run_tool(arguments);
  EXPECT_EQ(run.status, 1);
  std::vector<json> reports = json_lines(run.out);
  ASSERT_EQ(reports.size(), std::size(cases) + 2);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(reports[i]["code"], cases[i].code);
    EXPECT_EQ(
        reports[i]["error"].get<std::string>().rfind(cases[i].error_begins, 0),
        0u)
        << reports[i];
    expect_library_numbers(reports[i], folder.file(cases[i].name));
  }
  EXPECT_EQ(reports[std::size(cases)]["code"], "is_a_directory");
  EXPECT_EQ(reports.back()["frame_count"],
            library_answer(example("crlf.qvm"))["frame_count"]);

  const ToolRun text =
      run_tool({example("version-2.qvm"), example("crlf.qvm")});
  EXPECT_EQ(text.status, 1);
  // Compares the whole of standard error: one line for the rejected file and nothing about the
  // good one, whose report goes to standard output.
  EXPECT_EQ(text.err, "qvminfo: " + example("version-2.qvm") +
                          ": unsupported version (only version 1 is read)\n");
  EXPECT_NE(text.out.find("crlf.qvm"), std::string::npos);
}

TEST(Qvminfo, KeepsEveryMarkOfALargeFile) {
  // 100,000 identifier changes.
  std::string entries;
  for (int g = 0; g < 100000; ++g) {
    entries +=
        "7 " + std::to_string(g) + " 0 " + std::to_string(g) + " 1 2 2\n";
  }
  TempFolder folder;
  const std::string path = folder.file("many.qvm");
  ASSERT_TRUE(write_file(path, frame_map(0, entries + "9\n")));
  // Run once with the tool's own reading and once through a loaded library, since both ways have
  // to keep the full list of marks.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--json", path},
        {"--json", "--library", PARSEQVM_LIBRARY_PATH, path}}) {
    const ToolRun run = run_tool(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    json report = json_lines(run.out).at(0);
    ASSERT_EQ(report["marks"].size(), 100000u);
    EXPECT_EQ(report["marks"][99999]["id_first"], 99999);
    // Under field operation 0 each group's two pictures, both with flag 2, take two frames, so
    // group n starts at frame 2n: 2 * 99999 = 199998.
    EXPECT_EQ(report["marks"][99999]["start_frame"], 199998);
  }
}

// The pictures' flags, one entry each, after a group header with the pair
// (n, 1) for each group n.
std::string groups_of_flags(const std::vector<std::vector<int>>& groups) {
  // Writes each group on a line of its own, with five words before the first flag and single
  // blanks between words: {{3, 0}} gives "7 0 0 1 1 3 0\n9\n". CadenceOfSmallFiles finds a flag by
  // counting these lines and blanks, so the two have to change together.
  std::string entries;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    entries.append("7 ").append(std::to_string(g)).append(" 0 ");
    entries.append(std::to_string(g + 1)).append(" 1");
    for (const int flag : groups[g]) {
      entries.append(" ").append(std::to_string(flag));
    }
    entries.append("\n");
  }
  return entries + "9\n";
}

// `count` pictures of the film cycle 3, 0, 1, 2 from `phase`.
std::vector<int> film(int count, int phase = 0) {
  constexpr int kCycle[] = {3, 0, 1, 2};
  std::vector<int> flags;
  // The phase shifts where the cycle is entered: film(4, 1) is 0, 1, 2, 3. Lengths that are a
  // multiple of four end where the cycle starts again, so that another film(n) can follow without
  // a break.
  for (int n = 0; n < count; ++n) flags.push_back(kCycle[(n + phase) % 4]);
  return flags;
}

std::vector<int> joined(std::vector<int> first, const std::vector<int>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Small files with known cadences: each stretch by its first picture, its
// length and kind, each break by its picture and mark, each mark's dominant
// kind. The frames of every stretch are checked against the library: a
// copy with a group header of a new pair before the stretch's first picture
// gets a mark whose start_frame is the stretch's first frame.
TEST(Qvminfo, CadenceOfSmallFiles) {
  struct Expected {
    std::uint64_t first_picture;
    std::uint64_t pictures;
    const char* kind;
  };
  std::vector<int> dropped = film(40);
  // Removes a 0, so picture 16, a 3, is now followed by a 1. The cycle goes on in another phase,
  // which makes a break at 17 and two stretches of 17 and 22 pictures.
  dropped.erase(dropped.begin() + 17);
  std::vector<int> glitch = film(40);
  // Picture 18 is again the 1 that the phase calls for, so this is a break inside one stretch of
  // 40 and not the start of a second stretch.
  glitch[17] = 2;  // a 0 damaged; the cycle goes on in its phase
  const struct {
    const char* name;
    std::vector<std::vector<int>> groups;
    // The stretches follow on from one another and cover the file: 0 to 39, 40 to 69 and 70 to 89
    // in the case of three kinds.
    std::vector<Expected> stretches;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> breaks;
    // One kind for each group, since each has a pair of its own and so its own mark. In the mixed
    // case the first mark has 24 film pictures against 8 top first, and film wins.
    std::vector<const char*> mark_kinds;
  } cases[] = {
      {"film, phase 0",
       {film(40, 0)},
       {{0, 40, "pulldown_film"}},
       {},
       {"pulldown_film"}},
      {"film, phase 1",
       {film(40, 1)},
       {{0, 40, "pulldown_film"}},
       {},
       {"pulldown_film"}},
      {"film, phase 2",
       {film(41, 2)},
       {{0, 41, "pulldown_film"}},
       {},
       {"pulldown_film"}},
      {"film, phase 3",
       {film(42, 3)},
       {{0, 42, "pulldown_film"}},
       {},
       {"pulldown_film"}},
      {"top first",
       {std::vector<int>(40, 2)},
       {{0, 40, "top_first"}},
       {},
       {"top_first"}},
      {"bottom first",
       {std::vector<int>(40, 0)},
       {{0, 40, "bottom_first"}},
       {},
       {"bottom_first"}},
      {"film that lost a picture",
       {dropped},
       {{0, 17, "pulldown_film"}, {17, 22, "pulldown_film"}},
       {{17, 0}},
       {"pulldown_film"}},
      {"film with a damaged flag",
       {glitch},
       {{0, 40, "pulldown_film"}},
       {{17, 0}},
       {"pulldown_film"}},
      {"segments of three kinds",
       {film(40), std::vector<int>(30, 2), std::vector<int>(20, 0)},
       {{0, 40, "pulldown_film"},
        {40, 30, "top_first"},
        {70, 20, "bottom_first"}},
       {},
       {"pulldown_film", "top_first", "bottom_first"}},
      {"a mark of mixed kinds",
       {joined(film(24), std::vector<int>(8, 2)), joined(film(8), film(32))},
       {{0, 24, "pulldown_film"},
        {24, 8, "top_first"},
        {32, 40, "pulldown_film"}},
       {},
       {"pulldown_film", "pulldown_film"}},
      {"values past 3",
       {{5, 0, 1, 4, 5, 0, 1, 6, 5, 0, 1, 8}},
       {{0, 12, "pulldown_film"}},
       {},
       {"pulldown_film"}},
      {"no regular pattern",
       {{1, 1, 3, 3, 1, 3, 1, 1}},
       {{0, 8, "other"}},
       {},
       {"other"}},
      {"top first between other pictures",
       {joined(joined({1, 3, 3, 1, 1}, std::vector<int>(10, 2)), {3, 3, 1, 1})},
       {{0, 5, "other"}, {5, 10, "top_first"}, {15, 4, "other"}},
       {},
       {"top_first"}},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file("cadence.qvm");
    ASSERT_TRUE(write_file(path, frame_map(0, groups_of_flags(c.groups))));
    const ToolRun run = run_tool({"--json", path});
    ASSERT_EQ(run.status, 0) << run.err;
    json report = json_lines(run.out).at(0);
    const json& cadence = report["cadence"];
    ASSERT_TRUE(cadence.contains("stretches")) << cadence;
    ASSERT_EQ(cadence["stretches"].size(), c.stretches.size()) << cadence;
    std::uint64_t frames = 0;
    for (std::size_t i = 0; i < c.stretches.size(); ++i) {
      const json& stretch = cadence["stretches"][i];
      EXPECT_EQ(stretch["first_picture"], c.stretches[i].first_picture);
      EXPECT_EQ(stretch["pictures"], c.stretches[i].pictures);
      EXPECT_EQ(stretch["kind"], c.stretches[i].kind);
      frames += stretch["frames"].get<std::uint64_t>();
      // The library's start_frame for a mark where the stretch starts: the
      // group's own at its first picture, or one put in before the picture.
      std::uint64_t at = c.stretches[i].first_picture;
      // The loop below turns the picture's number in the file into group `g` and its place `at` in
      // that group. With groups of 40, 30 and 20, picture 70 becomes 70 - 40 - 30 = 0 in group 2.
      // Mark g belongs to group g because no two groups share a pair.
      std::size_t g = 0;
      while (at >= c.groups[g].size()) at -= c.groups[g++].size();
      if (at == 0) {
        EXPECT_EQ(stretch["first_frame"],
                  library_answer(path)["marks"][g]["start_frame"]);
        continue;
      }
      std::string entries = groups_of_flags(c.groups);
      std::size_t flag_at = 0;
      // Moves to the start of group g's line by passing g line ends.
      for (std::size_t n = 0; n < g; ++n) {
        flag_at = entries.find('\n', flag_at) + 1;
      }
      // Each step moves to the start of the next word. Five pass the header's words, and `at` more
      // pass the flags before the wanted one: 22 steps for picture 17 of the first group.
      for (std::uint64_t n = 0; n < 5 + at; ++n) {
        flag_at = entries.find(' ', flag_at) + 1;
      }
      // A header put in between two flags leaves the flags and their order as they were, so the
      // frames stay the same. The pair (-5, -5) occurs nowhere else, so it makes a mark at this
      // picture and can be told from the others.
      entries.insert(flag_at, "7 99 0 -5 -5 ");
      const std::string marked = folder.file("marked.qvm");
      ASSERT_TRUE(write_file(marked, frame_map(0, entries)));
      const json answer = library_answer(marked);
      // Without this the loop would pass with nothing compared if the library gave no mark for the
      // added header.
      bool found = false;
      for (const json& mark : answer["marks"]) {
        if (mark["id_first"] != -5) continue;
        EXPECT_EQ(stretch["first_frame"], mark["start_frame"]) << i;
        found = true;
      }
      EXPECT_TRUE(found);
    }
    EXPECT_EQ(frames, report["frame_count"].get<std::uint64_t>());
    ASSERT_EQ(cadence["breaks"].size(), c.breaks.size()) << cadence;
    for (std::size_t i = 0; i < c.breaks.size(); ++i) {
      EXPECT_EQ(cadence["breaks"][i]["picture"], c.breaks[i].first);
      EXPECT_EQ(cadence["breaks"][i]["mark"], c.breaks[i].second);
    }
    EXPECT_EQ(cadence["break_count"], c.breaks.size());
    ASSERT_EQ(cadence["marks"].size(), c.mark_kinds.size());
    for (std::size_t i = 0; i < c.mark_kinds.size(); ++i) {
      EXPECT_EQ(cadence["marks"][i]["kind"], c.mark_kinds[i]) << i;
    }
    // The shares of the kinds have to add up to the number of pictures, so a picture left out or
    // counted under two kinds would show here.
    std::uint64_t pictures = 0;
    for (const auto& [kind, share] : cadence["kinds"].items()) {
      pictures += share["pictures"].get<std::uint64_t>();
    }
    EXPECT_EQ(pictures, report["pictures"].get<std::uint64_t>());
  }
}

TEST(Qvminfo, CadenceCountsFlagClassesAndCoversADamagedFile) {
  TempFolder folder;
  const std::string path = folder.file("classes.qvm");
  // 4, 6 and 8 are top first; 5 top first with a repeated field.
  ASSERT_TRUE(write_file(
      path, frame_map(0, groups_of_flags({{0, 1, 2, 3, 4, 5, 6, 8}}))));
  json classes =
      json_lines(run_tool({"--json", path}).out).at(0)["cadence"]["classes"];
  // Compares the object whole, so the counts have to be right and no further class may appear.
  // Flags 2, 4, 6 and 8 make the four top first, 3 and 5 the two repeated ones.
  EXPECT_EQ(classes, json({{"top_first", 4},
                           {"top_first_repeated", 2},
                           {"bottom_first", 1},
                           {"bottom_first_repeated", 1}}));

  const ToolRun damaged = run_tool({"--json", example("cut-short.qvm")});
  json report = json_lines(damaged.out).at(0);
  EXPECT_EQ(codes(report).back(), "no_end_value");
  const json& cadence = report["cadence"];
  // The pictures before the cut are of a single kind, so that kind's share equals the picture
  // count and the first stretch holds the full frame count.
  EXPECT_EQ(cadence["kinds"]["top_first"]["pictures"], report["pictures"]);
  EXPECT_EQ(cadence["stretches"].at(0)["frames"], report["frame_count"]);

  const ToolRun text = run_tool({example("film-pair-fields.qvm")});
  // The four flag classes have 30 pictures each because the film cycle has one of each kind and
  // runs 30 times in 120 pictures. The stretch row gives the first picture, pictures, kind, first
  // frame and frames.
  for (const char* line :
       {"  cadence           pulldown film 100.0%; cadence breaks 0\n",
        "    flag classes    top first 30, top first repeated 30, bottom first "
        "30, bottom first repeated 30\n",
        "                  0         120  pulldown film                    0 "
        "        147\n",
        "          segment mark 0 (1, 1): pulldown film\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
}

// --library reports another build's numbers, as a host sees them, and none
// of the tool's own reasons or warnings.
TEST(Qvminfo, ALoadedLibraryGivesNumbersOnly) {
  const ToolRun run =
      run_tool({"--json", "--library", PARSEQVM_LIBRARY_PATH,
                example("cut-short.qvm"), example("version-2.qvm"), "-"});
  EXPECT_EQ(run.status, 1);
  std::vector<json> reports = json_lines(run.out);
  ASSERT_EQ(reports.size(), 3u);
  expect_library_numbers(reports[0], example("cut-short.qvm"));
  // These come from the tool's own reading. With a loaded library they are left out entirely, not
  // reported as empty.
  for (const char* key :
       {"field_operation", "pictures", "list_end", "warnings"}) {
    EXPECT_FALSE(reports[0].contains(key)) << key;
  }
  // The general code, where the tool's own reading of the same file says "unsupported_version".
  EXPECT_EQ(reports[1]["code"], "rejected");
  EXPECT_EQ(reports[2]["code"], "standard_input");
}

TEST(Qvminfo, EscapesAnyFileNameInJson) {
  TempFolder folder;
  const std::string name =
      folder.file("a \"quoted\" back\\slash \x01 \xC3\xA9 \xFF.qvm");
  ASSERT_TRUE(write_file(name, example_file(0)));
  const ToolRun run = run_tool({"--json", name});
  EXPECT_EQ(run.status, 0) << run.err;
  // The output has to be printable ASCII, with the final newline left off, so the control byte and
  // the accented letter must be written as escapes. A byte above 0x7F fails whether char is signed
  // or not: it is negative in one case and too large in the other.
  for (const char c : run.out.substr(0, run.out.size() - 1)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << static_cast<int>(c);
  }
  json report = json_lines(run.out).at(0);
  // Parsing undoes the escapes, so the name comes back as it was, apart from the lone 0xFF, which
  // is not valid UTF-8 and is replaced by U+FFFD.
  EXPECT_EQ(
      report["file"],
      folder.file("a \"quoted\" back\\slash \x01 \xC3\xA9 \xEF\xBF\xBD.qvm"));
  EXPECT_EQ(report["frame_count"], 5);
}

TEST(Qvminfo, UsageErrorsGoToStandardErrorWithStatus2) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{},
        {"--bogus", "x.qvm"},
        {"--library"},
        {"--library", "/nonexistent/_ParseQVM.so", "x.qvm"}}) {
    const ToolRun run = run_tool(arguments);
    EXPECT_EQ(run.status, 2);
    // Standard output stays empty on a usage error, so a program that reads reports from it does
    // not take the message for one.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
  const ToolRun unloadable =
      run_tool({"--library", "/nonexistent/_ParseQVM.so", "x.qvm"});
  // The message has to give the system's reason as well as the option it concerns.
  EXPECT_NE(unloadable.err.find("No such file or directory"), std::string::npos)
      << unloadable.err;
  EXPECT_NE(unloadable.err.find("--library"), std::string::npos);

  const ToolRun help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--json"), std::string::npos);
  EXPECT_NE(help.out.find("--strict"), std::string::npos);
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  const ToolRun version = run_tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qvminfo " PARSEQVM_VERSION_STRING "\n");
}

}  // namespace
}  // namespace parseqvm_tests
