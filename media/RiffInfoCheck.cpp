#include "media/RiffInfoCheck.h"

#include <cstring>

#include "foundation/format/Format.h"

namespace talvo::media {
namespace {

// Enough for any real file's header and lists; the walk never reads the media data itself.
constexpr int kMaxChunks = 10000;
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

uint32_t Little(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Big(const uint8_t* p) {
    return static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[0]) << 24;
}

bool Is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The entries of one INFO list, read as FFmpeg reads them: an entry whose size overruns the list
// is read again one byte earlier (writers that forgot a pad byte), and a list that still overruns
// ends the reading without an allocation.
std::string CheckInfoList(const ReadAt& read, int64_t start, int64_t end, int64_t fileSize) {
    for (int64_t cur = start; cur <= end - 8 && cur + 8 <= fileSize;) {
        uint8_t header[8];
        if (!read(cur, header, 8)) return {};
        int64_t next = cur + 8;
        int64_t size = Little(header + 4);
        uint32_t code = Little(header);
        const auto overruns = [&](int64_t claimed) {
            return claimed > end || end - claimed < cur || claimed == kUnknownSize;
        };
        if (overruns(size)) {
            if (cur < 1 || !read(cur - 1, header, 8)) return {};
            next = cur + 7;
            size = Little(header + 4);
            code = Little(header);
            if (overruns(size)) return {};
        }
        size += size & 1;
        if (code != 0 && size > kInfoEntrySlack && size > fileSize - next) {
            return format::Format("an INFO entry at byte %lld claims %lld bytes, where the file holds %lld",
                                  static_cast<long long>(cur), static_cast<long long>(size),
                                  static_cast<long long>(fileSize));
        }
        cur = next + size;
    }
    return {};
}

}  // namespace

std::string FindOversizedRiffInfo(const ReadAt& read, int64_t fileSize) {
    uint8_t header[12];
    if (fileSize < 12 || !read(0, header, 12)) return {};
    const bool bigEndian = Is(header, "RIFX");
    if (!bigEndian && !Is(header, "RIFF") && !Is(header, "RF64") && !Is(header, "BW64")) return {};
    // The chunks in file order, LIST and nested RIFF chunks entered rather than passed over (the AVI
    // reader reads them so), media data ("movi", "data") passed over.
    int64_t offset = 12;
    for (int chunks = 0; chunks < kMaxChunks && offset + 8 <= fileSize; ++chunks) {
        uint8_t chunk[12];
        if (!read(offset, chunk, 8)) return {};
        const int64_t size = bigEndian ? Big(chunk + 4) : Little(chunk + 4);
        const int64_t body = offset + 8;
        const bool list = Is(chunk, "LIST") || Is(chunk, "list") || Is(chunk, "RIFF");
        if (list && size >= 4 && body + 4 <= fileSize && read(body, chunk + 8, 4)) {
            if (Is(chunk + 8, "INFO")) {
                std::string fault = CheckInfoList(read, body + 4, body + size, fileSize);
                if (!fault.empty()) return fault;
            } else if (!Is(chunk + 8, "movi")) {
                offset = body + 4;
                continue;
            }
        }
        offset = body + size + (size & 1);
    }
    return {};
}

}  // namespace talvo::media
