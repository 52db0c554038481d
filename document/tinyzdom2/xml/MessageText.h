#pragma once
// Document text quoted in reader messages. The messages end up in log lines, so control
// characters (C0, DEL, C1, the Unicode line and paragraph separators) and invalid UTF-8 bytes are
// written as visible escapes and cannot start a forged line or a terminal sequence.

#include <string>
#include <string_view>

namespace talvo::tinyzdom2 {

std::string DocumentText(std::string_view text);

}  // namespace talvo::tinyzdom2
