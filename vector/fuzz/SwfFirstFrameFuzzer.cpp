// libFuzzer target: the whole first-frame read of an SWF file (header, tags, every record inside
// them, bitmap data, inflated alpha planes and lossless pixels) on arbitrary bytes. A plain file is
// also read again with its body compressed, and a compressed one with its body inflated: both
// encodings of one file must read the same. The file is also read through a source that hides its
// memory, as a file on disk is read, in buffers of its own: both roads must read the same.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/log/Log.h"
#include "vector/io/StreamReader.h"
#include "vector/testing/FirstFrameReader.h"

namespace {

using talvo::xvg::InputMemoryStream;
using talvo::xvg::test::FirstFrameSummary;

FirstFrameSummary Read(const uint8_t* data, size_t size) {
    InputMemoryStream source(data, static_cast<uint32_t>(size));
    return talvo::xvg::test::ReadFirstFrame(source, true);
}

FirstFrameSummary ReadBuffered(const uint8_t* data, size_t size) {
    InputMemoryStream memory(data, static_cast<uint32_t>(size));
    talvo::xvg::SubStream source(&memory, 0);
    return talvo::xvg::test::ReadFirstFrame(source, true);
}

// The other encoding of the file, or empty when there is none to compare with.
std::vector<uint8_t> Recode(const uint8_t* data, size_t size) {
    if (size < 8 || data[1] != 'W' || data[2] != 'S') return {};
    // A header length of 0 leaves the body unread: it is only passed over, in bytes that differ.
    if ((data[4] | data[5] | data[6] | data[7]) == 0) return {};
    std::vector<uint8_t> out(data, data + 8);
    if (data[0] == 'F') {
        uLongf packedSize = compressBound(static_cast<uLong>(size - 8));
        std::vector<uint8_t> packed(packedSize);
        if (compress2(packed.data(), &packedSize, data + 8, static_cast<uLong>(size - 8), 1) != Z_OK) return {};
        out[0] = 'C';
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
        return out;
    }
    if (data[0] != 'C') return {};
    // Inflate at most 4 MiB, in pieces; a body that fails to inflate has no plain twin.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    std::vector<uint8_t> body;
    z.next_in = const_cast<Bytef*>(data + 8);
    z.avail_in = static_cast<uInt>(size - 8);
    int result = Z_OK;
    while (result == Z_OK && body.size() < (size_t{4} << 20)) {
        const size_t old = body.size();
        body.resize(old + 65536);
        z.next_out = body.data() + old;
        z.avail_out = 65536;
        result = inflate(&z, Z_NO_FLUSH);
        body.resize(body.size() - z.avail_out);
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END) return {};
    const size_t produced = body.size();
    out[0] = 'F';
    out.insert(out.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(produced));
    return out;
}

bool Same(const FirstFrameSummary& a, const FirstFrameSummary& b) {
    if (a.status != b.status || a.digest != b.digest || a.records != b.records || a.bitmapBytes != b.bitmapBytes ||
        a.bitmapErrors != b.bitmapErrors || a.tags.size() != b.tags.size()) {
        return false;
    }
    for (size_t i = 0; i < a.tags.size(); ++i) {
        if (a.tags[i].code != b.tags[i].code || a.tags[i].length != b.tags[i].length) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FirstFrameSummary first = Read(data, size);
    if (!Same(first, ReadBuffered(data, size))) __builtin_trap();
    const std::vector<uint8_t> twin = Recode(data, size);
    if (!twin.empty()) {
        const FirstFrameSummary second = Read(twin.data(), twin.size());
        if (!Same(first, second)) __builtin_trap();
    }
    return 0;
}
