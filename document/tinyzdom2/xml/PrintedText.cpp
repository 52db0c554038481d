/*
 * Prints a whole DOM to indented text and writes that text to a stream in chunks. A partial write
 * continues from where the last one stopped, and a failure is logged.
 */
#include "document/tinyzdom2/xml/PrintedText.h"

#include <algorithm>
#include <cstdint>

#include <tinyxml2.h>

#include "foundation/fs/Stream.h"
#include "foundation/log/Log.h"

namespace talvo::tinyzdom2::xml {

std::string PrintedText(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    // CStrSize counts the terminating null, so one character is dropped.
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

bool WriteTextToStream(const std::string& text, Stream& stream, const char* caller) {
    for (std::size_t done = 0; done < text.size();) {
        // Chunks are capped at 2^30 bytes so that each count fits Write's int32_t.
        const auto count = static_cast<int32_t>(std::min<std::size_t>(text.size() - done, 1 << 30));
        const int32_t written = stream.Write(text.data() + done, count);
        if (written <= 0) {
            ::talvo::log::Error("%s: writing the document failed after %d bytes", caller, done);
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace talvo::tinyzdom2::xml
