// How qvminfo shows an inspection: a table for people, JSON for scripts.
#ifndef QVMINFO_REPORT_H
#define QVMINFO_REPORT_H

#include <string>

#include "inspection.h"

namespace qvminfo {

// The report of an accepted file, several lines, its warnings included.
std::string text_report(const Inspection& inspection);

// The one-line message for a rejected file: "FILE: REASON".
std::string text_error(const Inspection& inspection);

// One line per warning: "FILE: warning: MESSAGE".
std::string text_warnings(const Inspection& inspection);

// One JSON object on one line, for an accepted or a rejected file. File
// names and tokens are escaped whatever bytes they hold: bytes that are not
// UTF-8 are replaced by U+FFFD, and everything outside ASCII is written as
// \uXXXX.
std::string json_report(const Inspection& inspection);

}  // namespace qvminfo

#endif
