// How qvminfo shows an inspection: a table for people, JSON for scripts.
// Both are written as the reading goes, each mark as it is met, so that the
// tool's memory does not grow with the marks; the fields known only at the
// end of the list (the frame count among them) follow the marks.
#ifndef QVMINFO_REPORT_H
#define QVMINFO_REPORT_H

#include <string>

#include "inspection.h"

namespace qvminfo {

// Output on its way to standard output, written in large pieces.
class Output {
 public:
  Output() = default;
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void add(const std::string& text);
  void add(const char* text, std::size_t length);
  void flush();

 private:
  static constexpr std::size_t kPieceBytes = 64 * 1024;
  std::string pending_;
};

// The report of a file for people, on standard output: its header's fields,
// the marks as a table, then the counts and warnings. A file rejected before
// its header is read has no report (its reason goes to standard error); one
// rejected later ends its report with the reason.
class TextReport final : public ReportSink {
 public:
  // `after_another`: a report was written before, and a blank line parts
  // them. `strict`: a file with warnings is rejected, and the report says so.
  TextReport(bool after_another, bool strict)
      : after_another_(after_another), strict_(strict) {}

  void header(const Inspection& inspection) override;
  void mark(const Mark& mark) override;
  void end(const Inspection& inspection) override;

 private:
  Output out_;
  bool after_another_;
  bool strict_;
  std::uint64_t marks_ = 0;
};

// One JSON object on one line, for an accepted or a rejected file. File
// names and tokens are escaped whatever bytes they hold: bytes that are not
// UTF-8 are replaced by U+FFFD, and everything outside ASCII is written as
// \uXXXX. The marks come before the fields known at the end; a file rejected
// after some marks were read keeps them, before "error" and "code".
class JsonReport final : public ReportSink {
 public:
  void header(const Inspection& inspection) override;
  void mark(const Mark& mark) override;
  void end(const Inspection& inspection) override;

 private:
  void begin(const Inspection& inspection);

  Output out_;
  bool begun_ = false;
  bool marks_begun_ = false;
};

// The file's name as the report shows it: "standard input" for "-".
std::string shown_name(const std::string& file);

// The one-line message for a rejected file: "FILE: REASON".
std::string text_error(const Inspection& inspection);

// One line per warning: "FILE: warning: MESSAGE".
std::string text_warnings(const Inspection& inspection);

// The line for a file that --strict rejects for its warnings: "FILE:
// rejected (--strict): N warnings".
std::string text_strict_rejection(const Inspection& inspection);

}  // namespace qvminfo

#endif
