// qvminfo: what _ParseQVM makes of frame-map files, from a shell.
//
//   qvminfo [--json] [--library PATH] FILE...
//
// Exit status: 0 when every file was accepted, 1 when any was rejected (the
// others are still reported), 2 for a usage error or a library that cannot
// be loaded.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "inspection.h"
#include "library_loader.h"
#include "report.h"

namespace {

constexpr int kAllAccepted = 0;
constexpr int kSomeRejected = 1;
constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Reports the frame count, frame rate, field operation and segment marks "
      "that _ParseQVM finds in frame-map files.",
      "qvminfo"};
  // A file name that begins with a slash is a file name, not an option.
  app.allow_windows_style_options(false);
  std::vector<std::string> files;
  bool json = false;
  std::string library_path = qvminfo::default_library_path();
  app.add_option("FILE", files, "frame-map files to inspect");
  app.add_flag("--json", json, "one JSON object per file, for scripts");
  app.add_option("--library", library_path,
                 "the _ParseQVM library to load (default: the one beside "
                 "qvminfo)");
  bool version = false;
  app.add_flag("--version", version, "print the version and exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "qvminfo: " << e.what() << "\n"
              << "usage: qvminfo [--json] [--library PATH] FILE...\n";
    return kUsageError;
  }

  if (!version && files.empty()) {
    std::cerr << "qvminfo: no file given\n"
              << "usage: qvminfo [--json] [--library PATH] FILE...\n";
    return kUsageError;
  }
  if (version) {
    std::cout << "qvminfo " PARSEQVM_VERSION_TEXT "\n";
    return kAllAccepted;
  }

  const qvminfo::Library library(library_path);
  if (library.function() == nullptr) {
    std::cerr << "qvminfo: cannot load ParseQVM from " << library_path << "\n";
    return kUsageError;
  }

  int status = kAllAccepted;
  bool first = true;
  for (const std::string& file : files) {
    const qvminfo::Inspection inspection =
        qvminfo::inspect(library.function(), file);
    const bool rejected = !inspection.error.empty();
    if (rejected) status = kSomeRejected;
    if (json) {
      std::cout << qvminfo::json_report(inspection) << "\n";
    } else if (rejected) {
      std::cout.flush();
      std::cerr << "qvminfo: " << qvminfo::text_error(inspection) << "\n";
    } else {
      std::cout << (first ? "" : "\n") << qvminfo::text_report(inspection);
      first = false;
    }
  }
  return status;
}
