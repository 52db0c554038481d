#pragma once

#include <string>

namespace talvo {

// `digits` hexadecimal digits from the kernel's random source, for names and separators that
// nobody may guess ahead or find in data (temporary files, multipart boundaries).
std::string RandomHex(int digits);

}  // namespace talvo
