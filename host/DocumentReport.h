#pragma once
// talvo-viewer --info: opens the bundle's document, reports what it holds and gives the exit code
// (0 when the document opened, 1 otherwise, after the reader's error).

#include <string>

namespace talvo::host {

int ReportBundle(const std::string& bundle);

}  // namespace talvo::host
