// A fresh temporary folder for one test, removed with everything in it.
#ifndef PARSEQVM_TESTING_TEMP_FOLDER_H
#define PARSEQVM_TESTING_TEMP_FOLDER_H

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace parseqvm_tests {

// Creates a uniquely named folder under the system's temporary directory and deletes it on
// destruction; copying is disabled so that one object owns it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "parseqvm-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    // Taking an error_code keeps a failed removal from throwing here.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace parseqvm_tests

#endif
