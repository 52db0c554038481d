// Fuzzes the UTF-8 decoder, the link detector and the line breaker on the same input: bytes are
// decoded as document text is, links are detected in the result and checked for order and bounds,
// and the decoded text must survive a round trip through UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/links/DetectUrls.h"
#include "text/unicode/LineBreak.h"
#include "text/unicode/Utf32.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace talvo::text;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u32string text = Utf8ToUtf32(bytes);
    Check(text.size() <= size);

    // Decoded text holds only scalar values, so it comes back unchanged.
    Check(Utf8ToUtf32(Utf32ToUtf8(text)) == text);

    const std::size_t end = std::min(text.find(U'\0'), text.size());
    uint64_t previousEnd = 0;
    for (const TextRange& link : DetectUrls(text)) {
        Check(link.length >= 10);  // at least "http://a.b"
        Check(link.start >= previousEnd);
        previousEnd = static_cast<uint64_t>(link.start) + link.length;
        Check(previousEnd <= end);
        Check(text.compare(link.start, 4, U"http") == 0);
    }

    const std::vector<int32_t> breaks = FindLineBreaks(text);
    if (!text.empty()) {
        Check(!breaks.empty() && breaks.back() == -static_cast<int32_t>(text.size()));
        for (std::size_t i = 1; i < breaks.size(); ++i) Check(std::abs(breaks[i - 1]) < std::abs(breaks[i]));
    }
    return 0;
}
