// qvminfo: what _ParseQVM makes of frame-map files, from a shell.
//
//   qvminfo [--json] [--strict] [--library PATH] [--svg FILE.svg] FILE...
//
// Each file ("-" for standard input) is read once, by the same reading as
// ParseQVM. Exit statuses are listed in kExitStatuses below.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "inspection.h"
#include "library_loader.h"
#include "parse_qvm.h"
#include "platform.h"
#include "report.h"
#include "timeline_svg.h"

namespace {

constexpr int kAllAccepted = 0;
// Also the status when a timeline cannot be written and when an exception reaches main, so it
// covers more than rejected files.
constexpr int kSomeRejected = 1;
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "usage: qvminfo [--json] [--strict] [--library PATH] [--svg FILE.svg] "
    "FILE...\n";

constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0  every file was accepted (with --strict: and had no warning)\n"
    "  1  a file was rejected or could not be read, or (with --strict) had a\n"
    "     warning; the other files are still reported\n"
    "  2  a usage error, or a library given with --library cannot be loaded\n";

// Writes the timeline of an inspection's cadence to `path`; false, having
// said why, when there is none or it cannot be written.
bool write_timeline(const qvminfo::Inspection& inspection,
                    const std::string& path) {
  const std::string name = qvminfo::shown_name(inspection.file);
  if (!inspection.cadence) {
    // An accepted file can still lack a cadence, and then cadence_missing holds the reason; for a
    // rejected file the reason is the rejection itself.
    qvminfo::write_err("qvminfo: " + name + ": no timeline written: " +
                       (inspection.accepted() ? inspection.cadence_missing
                                              : inspection.error) +
                       "\n");
    return false;
  }
  if (!qvminfo::write_file(path,
                           qvminfo::timeline_svg(name, *inspection.cadence))) {
    qvminfo::write_err("qvminfo: cannot write " + path + "\n");
    return false;
  }
  return true;
}

// Checks the whole command line before it opens any input, so a usage error returns 2 with no file
// reported. After that the loop goes through every file, and a rejection only changes the status
// returned at the end.
int run(const std::vector<std::string>& given) {
  CLI::App app{
      "Reports the frame count, frame rate, field operation, pictures, "
      "segment marks and how the entry list ended, as _ParseQVM reads them, "
      "for frame-map files, with warnings for what looks damaged.",
      "qvminfo"};
  // A file name that begins with a slash is a file name, not an option.
  app.allow_windows_style_options(false);
  app.footer(kExitStatuses);
  std::vector<std::string> files;
  bool json = false;
  bool strict = false;
  std::string library_path;
  app.add_option("FILE", files,
                 "frame-map files to inspect; - reads standard input");
  app.add_flag("--json", json, "one JSON object per file, for scripts");
  app.add_flag("--strict", strict,
               "count a file with any warning as rejected (exit status 1)");
  app.add_option("--library", library_path,
                 "report what the ParseQVM of this build of the library gives "
                 "instead, as a host sees it: numbers only, no reasons or "
                 "warnings");
  std::string svg_path;
  app.add_option("--svg,--timeline", svg_path,
                 "write the cadence of the one FILE given as a timeline "
                 "picture, an SVG file, to this path");
  bool version = false;
  app.add_flag("--version", version, "print the version and exit");
  // CLI11's parse for a vector takes the arguments from the back, so they must be handed over in
  // reverse: for `--json a.qvm` the vector is {"a.qvm", "--json"}. In the given order, options
  // would be matched with the wrong values.
  std::vector<std::string> reversed(given.rbegin(), given.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    // CallForHelp derives from ParseError, so this handler has to stay ahead of the next one, or
    // --help would be reported as a usage error. exit() prints the help text and gives status 0.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    qvminfo::write_err(std::string("qvminfo: ") + e.what() + "\n" + kUsage);
    return kUsageError;
  }

  // --version is excused here because it needs no FILE; without that test, `qvminfo --version`
  // would end as a usage error.
  if (!version && files.empty()) {
    qvminfo::write_err(std::string("qvminfo: no file given\n") + kUsage);
    return kUsageError;
  }
  if (version) {
    qvminfo::write_out("qvminfo " PARSEQVM_VERSION_STRING "\n");
    return kAllAccepted;
  }
  // One "-" among other files is allowed. A second would find the input already used up by the
  // first.
  if (std::count(files.begin(), files.end(), "-") > 1) {
    qvminfo::write_err("qvminfo: standard input (-) can be read only once\n");
    return kUsageError;
  }

  // One output path can hold one picture, hence exactly one FILE. A library loaded with --library
  // gives numbers only, so there would be no cadence to draw.
  if (!svg_path.empty() && (files.size() != 1 || !library_path.empty())) {
    qvminfo::write_err(
        std::string("qvminfo: --svg draws one FILE, read by qvminfo itself "
                    "(not with --library)\n") +
        kUsage);
    return kUsageError;
  }

  // Declared outside the loop because function() points into the loaded library: the Library has
  // to live until the last inspect_with call has returned, as its destructor unloads it.
  std::unique_ptr<qvminfo::Library> library;
  if (!library_path.empty()) {
    library = std::make_unique<qvminfo::Library>(library_path);
    if (library->function() == nullptr) {
      qvminfo::write_err("qvminfo: cannot load ParseQVM from " + library_path +
                         ": " + library->error() +
                         "\nqvminfo: give the path of a built _ParseQVM "
                         "library with --library, or leave the option out "
                         "to use the reading built into qvminfo\n");
      return kUsageError;
    }
  }

  // In a terminal, standard error shows beside the report, which already
  // holds each warning and rejection: they are written there only when the
  // report goes elsewhere.
  const bool report_beside_errors = qvminfo::both_outputs_are_terminals();
  // `in_report` tells whether the report already shows the same text. Such text is dropped when
  // both outputs are terminals; text that the report lacks is written in either case.
  auto to_err = [report_beside_errors](const std::string& text,
                                       bool in_report) {
    if (in_report && report_beside_errors) return;
    qvminfo::write_err(text);
  };
  // Moves only from 0 to 1 and is never set back, so a good file after a rejected one does not
  // hide the rejection.
  int status = kAllAccepted;
  // Whether the header of an earlier file has reached the report. Each TextReport is new, so it
  // has to be told this from here.
  bool reported = false;
  for (const std::string& file : files) {
    std::unique_ptr<qvminfo::ReportSink> report;
    if (json) {
      report = std::make_unique<qvminfo::JsonReport>();
    } else {
      report = std::make_unique<qvminfo::TextReport>(reported, strict);
    }
    const qvminfo::Inspection inspection =
        library ? qvminfo::inspect_with(library->function(), file, *report)
                : qvminfo::inspect(file, *report);
    const bool rejected = !inspection.accepted();
    // Strictness applies to accepted files only, which keeps the two kinds of rejection apart:
    // each has its own message below.
    const bool strictly_rejected =
        !rejected && strict && !inspection.warnings.empty();
    if (rejected || strictly_rejected) status = kSomeRejected;
    // Stands before the JSON `continue`, so --svg works with --json too. It is also tried for a
    // rejected file, where write_timeline gives the reason and returns false.
    if (!svg_path.empty() && !write_timeline(inspection, svg_path)) {
      status = kSomeRejected;
    }
    // With --json, warnings and rejections are not repeated on standard error; the status has
    // already been settled above.
    if (json) continue;
    reported = reported || inspection.header_read;
    if (rejected) {
      // A file rejected before its header was accepted passes false here, so its error is written
      // to standard error even in a terminal.
      to_err("qvminfo: " + qvminfo::text_error(inspection) + "\n",
             inspection.header_read);
      continue;
    }
    const std::string warnings = qvminfo::text_warnings(inspection);
    // Writes one prefixed line for each warning line. For "a\nb\n", `at` goes 0, 2, 4 and stops at
    // the size. The last line must end in '\n' as well: `find` would otherwise give npos, and npos
    // + 1 wraps to 0, back to the start.
    for (std::size_t at = 0; at < warnings.size();) {
      const std::size_t end = warnings.find('\n', at);
      to_err("qvminfo: " + warnings.substr(at, end - at + 1), true);
      at = end + 1;
    }
    if (strictly_rejected) {
      to_err("qvminfo: " + qvminfo::text_strict_rejection(inspection) + "\n",
             true);
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Exceptions that get past run end here as one line on standard error and status 1, rather
    // than as an abort of the process.
    return run(qvminfo::arguments(argc, argv));
  } catch (const std::exception& e) {
    qvminfo::write_err(std::string("qvminfo: ") + e.what() + "\n");
    return kSomeRejected;
  }
}
