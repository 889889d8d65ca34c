// qvminfo end to end: the built tool run on the bundled examples and on
// rejected files, its JSON parsed and checked against the library's own
// answer for the same file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

std::string read_all(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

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

ToolRun run_tool(const std::vector<std::string>& arguments) {
  TempFolder folder;
  std::string command = quoted(QVMINFO_PATH);
  for (const std::string& argument : arguments) {
    command.append(" ").append(quoted(argument));
  }
  command.append(" >").append(folder.file("out"));
  command.append(" 2>").append(folder.file("err")).append(" </dev/null");
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_all(folder.file("out")),
          read_all(folder.file("err"))};
}

std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> objects;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    objects.push_back(nlohmann::json::parse(line));
  }
  return objects;
}

std::string example(const std::string& name) {
  return std::string(PARSEQVM_EXAMPLES_DIR) + "/" + name;
}

// What ParseQVM itself gives for a file, as the JSON the tool should print.
nlohmann::json library_answer(const std::string& path) {
  std::vector<std::int32_t> out(1000, kUntouched);
  const std::int32_t marks =
      library_under_test().parse()(path.c_str(), out.data(), 1000);
  nlohmann::json answer;
  answer["frame_count"] = static_cast<std::uint32_t>(out[0]);
  answer["frame_rate"] = out[1];
  answer["marks"] = nlohmann::json::array();
  for (std::int32_t n = 0; n < marks; ++n) {
    const auto at = static_cast<std::size_t>(2 + 3 * n);
    answer["marks"].push_back(
        {{"id_first", out[at]},
         {"id_second", out[at + 1]},
         {"start_frame", static_cast<std::uint32_t>(out[at + 2])}});
  }
  return answer;
}

TEST(Qvminfo, ReportsEveryExampleAsTheLibraryDoes) {
  const struct {
    const char* file;
    const char* field_operation;
  } examples[] = {{"film-pair-fields.qvm", "pair fields"},
                  {"film-shift-fields.qvm", "shift fields"},
                  {"film-count-pictures.qvm", "count pictures"},
                  {"segments.qvm", "pair fields"},
                  {"crlf.qvm", "pair fields"}};
  std::vector<std::string> arguments = {"--json"};
  for (const auto& e : examples) arguments.push_back(example(e.file));
  const ToolRun run = run_tool(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<nlohmann::json> reports = json_lines(run.out);
  ASSERT_EQ(reports.size(), std::size(examples));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const std::string path = example(examples[i].file);
    SCOPED_TRACE(path);
    EXPECT_EQ(reports[i]["file"], path);
    EXPECT_EQ(reports[i]["field_operation"], examples[i].field_operation);
    const nlohmann::json answer = library_answer(path);
    EXPECT_EQ(reports[i]["frame_count"], answer["frame_count"]);
    EXPECT_EQ(reports[i]["frame_rate"], answer["frame_rate"]);
    EXPECT_EQ(reports[i]["marks"], answer["marks"]);
  }
  EXPECT_EQ(reports[3]["marks"].size(), 5u) << "segments.qvm has five marks";
  EXPECT_EQ(reports[0]["frame_count"], 147);
}

TEST(Qvminfo, TextReportShowsTheMarksTable) {
  const ToolRun run = run_tool({example("segments.qvm")});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("frames            118"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("pair fields (0)"), std::string::npos);
  EXPECT_NE(run.out.find("      4           3           1           96"),
            std::string::npos)
      << run.out;
}

TEST(Qvminfo, RejectedFilesGetAReasonAndTheOthersAreStillReported) {
  TempFolder folder;
  ASSERT_TRUE(write_file(folder.file("text.qvm"), "hello\n"));
  const std::string missing = folder.file("missing.qvm");
  const ToolRun run =
      run_tool({"--json", example("version-2.qvm"), folder.file("text.qvm"),
                missing, example("crlf.qvm")});
  EXPECT_EQ(run.status, 1);
  const std::vector<nlohmann::json> reports = json_lines(run.out);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0]["error"],
            "unsupported version (only version 1 is read)");
  EXPECT_EQ(
      reports[1]["error"].get<std::string>().rfind("not a frame-map file", 0),
      0u);
  EXPECT_EQ(reports[2]["error"], "cannot be opened");
  EXPECT_EQ(reports[3]["frame_count"],
            library_answer(example("crlf.qvm"))["frame_count"]);

  const ToolRun text =
      run_tool({example("version-2.qvm"), example("crlf.qvm")});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "qvminfo: " + example("version-2.qvm") +
                          ": unsupported version (only version 1 is read)\n");
  EXPECT_NE(text.out.find("crlf.qvm"), std::string::npos);
}

TEST(Qvminfo, GrowsTheArrayUntilEveryMarkFits) {
  // 100,000 identifier changes: more than the first array holds.
  std::string entries;
  for (int g = 0; g < 100000; ++g) {
    entries +=
        "7 " + std::to_string(g) + " 0 " + std::to_string(g) + " 1 2 2\n";
  }
  TempFolder folder;
  ASSERT_TRUE(
      write_file(folder.file("many.qvm"), frame_map(0, entries + "9\n")));
  const ToolRun run = run_tool({"--json", folder.file("many.qvm")});
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json report = json_lines(run.out).at(0);
  ASSERT_EQ(report["marks"].size(), 100000u);
  EXPECT_EQ(report["marks"][99999]["id_first"], 99999);
  EXPECT_EQ(report["marks"][99999]["start_frame"], 199998);
}

TEST(Qvminfo, EscapesAnyFileNameInJson) {
  TempFolder folder;
  const std::string name =
      folder.file("a \"quoted\" back\\slash \x01 \xC3\xA9 \xFF.qvm");
  ASSERT_TRUE(write_file(name, example_file(0)));
  const ToolRun run = run_tool({"--json", name});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char c : run.out.substr(0, run.out.size() - 1)) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << static_cast<int>(c);
  }
  const nlohmann::json report = json_lines(run.out).at(0);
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
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
  const ToolRun help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--json"), std::string::npos);
  const ToolRun version = run_tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qvminfo 1.0.0\n");
}

}  // namespace
}  // namespace parseqvm_tests
