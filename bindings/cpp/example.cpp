// Reports each frame-map file named on the command line in one line.
#include <iostream>

#include "parse_qvm.hpp"

// Runs each argument through parse_qvm::parse and goes on past a rejected file, so one failure
// only turns the exit status to 1.
int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::optional<parse_qvm::Result> result = parse_qvm::parse(argv[i]);
    // Only a rejected file gives no result; an accepted one without marks prints "0 marks:".
    if (!result) {
      std::cerr << argv[i] << ": rejected\n";
      status = 1;
      continue;
    }
    std::cout << "frames " << result->frame_count << ", frame rate "
              << result->frame_rate << ", " << result->marks.size()
              << " marks:";
    // Two marks print as "marks: 1 1 0; 1 2 24", with nothing after the last.
    const char* separator = " ";
    for (const parse_qvm::Mark& mark : result->marks) {
      std::cout << separator << mark.id_first << ' ' << mark.id_second << ' '
                << mark.start_frame;
      separator = "; ";
    }
    std::cout << "\n";
  }
  return status;
}
