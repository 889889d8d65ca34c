// The number of file descriptors this process has open, to check that a
// call leaves none behind.
#ifndef PARSEQVM_TESTING_OPEN_DESCRIPTORS_H
#define PARSEQVM_TESTING_OPEN_DESCRIPTORS_H

#include <dirent.h>

#include <cstddef>

namespace parseqvm_tests {

inline std::size_t open_descriptors() {
  std::size_t count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return 0;
  while (readdir(fds) != nullptr) ++count;
  closedir(fds);
  return count;
}

}  // namespace parseqvm_tests

#endif
