/*
 * Reads a frame map one number at a time with fscanf and passes the pictures' flags to a
 * FullTableModel, which supplies the frame numbers. naive_read checks the two opening lines, reads
 * the two settings, then loops until a number outside 0 to 8 or the end of input, and asks the
 * model for the frame count last.
 */
#include "naive_reader.h"

#include <cstdio>
#include <cstring>

#include "testing/full_table_model.h"

namespace parseqvm_bench {

ParseResults naive_read(const std::string& path) {
  ParseResults results;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return results;
  char line[16] = {};
  int version = 0;
  // The name has 15 characters, so fgets fills the 16-byte buffer with it and leaves the line
  // break to the fscanf below.
  if (std::fgets(line, sizeof line, file) == nullptr ||
      std::strcmp(line, "QuorvelFrameMap") != 0 ||
      std::fscanf(file, "\n%d\n", &version) != 1 || version != 1) {
    std::fclose(file);
    return results;
  }
  int field_operation = 0;
  std::fscanf(file, "Field_Operation=%d\n", &field_operation);
  std::fscanf(file, "Frame_Rate=%d\n", &results.frame_rate);

  parseqvm_tests::FullTableModel model(
      parseqvm_tests::model_operation(field_operation));
  model.start();
  std::uint32_t pictures = 0;
  int entry = 0;
  int number = 0;
  unsigned position = 0;
  int id_first = 0;
  int id_second = 0;
  int last_first = 0;
  int last_second = 0;
  bool more = std::fscanf(file, "%d", &entry) == 1;
  while (more && static_cast<std::uint32_t>(entry) < 9) {
    std::uint32_t flag = static_cast<std::uint32_t>(entry);
    if (entry == 7) {
      std::fscanf(file, "%d %X %d %d", &number, &position, &id_first,
                  &id_second);
      // The last pair starts as 0 0, so a first group with 1 1 already adds a mark.
      if (id_first != last_first || id_second != last_second) {
        last_first = id_first;
        last_second = id_second;
        results.marks.push_back(id_first);
        results.marks.push_back(id_second);
        results.marks.push_back(
            static_cast<std::int32_t>(model.frames_so_far()));
      }
      int first_flag = 0;
      if (std::fscanf(file, "%d", &first_flag) != 1) break;
      flag = static_cast<std::uint32_t>(first_flag);
    }
    // Takes an x if it comes next and otherwise consumes nothing.
    std::fscanf(file, "x");
    model.add_picture(pictures++, flag);
    more = std::fscanf(file, "%d", &entry) == 1;
  }
  std::fclose(file);
  results.frame_count = model.finish(pictures);
  results.ok = true;
  return results;
}

}  // namespace parseqvm_bench
