/*
 * Holds the out-of-line readers of SWFStream. Every byte read goes through ReadRaw, which clips
 * the request to end_ and takes the bytes from the bottom BufferedStreamReader's buffer when they
 * are there, otherwise through the parent stream, otherwise from the source. A read that falls
 * short zero-fills the rest of the buffer and sets shortRead_, which AtEnd reports until
 * ReopenBody clears it. Whole-byte fields drop any pending bits first. Typed readers pass their
 * value to the listener only when both a listener and a name are given.
 */
#include "vector/swf/SWFStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace talvo::xvg::swf {
namespace {

// Marks an unlimited stream; BytesLeft then reports the largest uint64_t.
constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

// The nearer of the two ends; for example start 100, limit 20 and outer 110 give 110.
int64_t LimitedEnd(int64_t start, uint32_t limit, int64_t outer) {
    return std::min(outer, start + static_cast<int64_t>(limit));
}

std::string TypeWithBits(const char* type, int32_t bits) { return std::string(type) + std::to_string(bits); }

}  // namespace

SWFStream::SWFStream(IStreamReader& source) : source_(&source) {
    // Null unless the source is itself a BufferedStreamReader; reads then never go through the
    // in-place path.
    base_ = dynamic_cast<BufferedStreamReader*>(&source);
}

SWFStream::SWFStream(IStreamReader& source, uint32_t limit) : SWFStream(source) {
    // The limit counts from wherever the source stands now.
    end_ = LimitedEnd(source.GetPosition(), limit, kNoEnd);
}


uint64_t SWFStream::BytesLeft() {
    if (end_ == kNoEnd) return std::numeric_limits<uint64_t>::max();
    // A position already past end_ gives 0, not a wrapped value.
    return static_cast<uint64_t>(std::max<int64_t>(end_ - GetPosition(), 0));
}

bool SWFStream::AtEnd() { return shortRead_ || GetPosition() >= end_; }

uint32_t SWFStream::ReadRaw(void* buffer, uint32_t length) {
    const uint32_t wanted = length;
    // `wanted` keeps the full request so that the zero-fill below covers the part the limit cut
    // off; asking past the limit therefore also counts as a short read.
    if (end_ != kNoEnd) length = static_cast<uint32_t>(std::min<uint64_t>(length, BytesLeft()));
    uint32_t got = 0;
    if (length > 0) {
        if (base_ != nullptr && static_cast<uint32_t>(base_->UnreadCount()) >= length) {
            // The common case: the bytes sit in the bottom reader's buffer.
            if (buffer != nullptr) std::memcpy(buffer, base_->Unread(), length);
            base_->Consume(static_cast<int32_t>(length));
            got = length;
        } else if (parent_ != nullptr) {
            // The parent's ReadRaw applies its own limit and marks its own short read.
            got = parent_->ReadRaw(buffer, length);
        } else {
            // A negative result from the source counts as no bytes.
            got = static_cast<uint32_t>(std::max(source_->Read(buffer, length), 0));
        }
    }
    if (got < wanted) {
        // What the data does not hold reads as zeros, as every other read past the end does: a
        // listener shown the whole buffer sees no bytes left over from earlier reads.
        if (buffer != nullptr) std::memset(static_cast<uint8_t*>(buffer) + got, 0, wanted - got);
        shortRead_ = true;
    }
    return got;
}

uint8_t SWFStream::ReadByteRaw() {
    // InPlaceCount already respects end_, so one byte can be taken without going through ReadRaw.
    if (InPlaceCount() > 0) {
        const uint8_t value = *base_->Unread();
        base_->Consume(1);
        return value;
    }
    uint8_t value = 0;
    ReadRaw(&value, 1);
    return value;
}

uint64_t SWFStream::ReadLittleEndianSlow(uint32_t count) {
    std::array<uint8_t, 8> bytes{};
    ReadRaw(bytes.data(), count);
    uint64_t value = 0;
    // Assembles from the last byte down: bytes 0x34 0x12 with count 2 give 0x1234. Bytes missing
    // from the data are already zero.
    for (uint32_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

int32_t SWFStream::ReadData(void* buffer, uint32_t length, const char* name) {
    if (listener_ == nullptr) return static_cast<int32_t>(ReadRaw(buffer, length));
    if (buffer != nullptr) {
        const uint32_t got = ReadRaw(buffer, length);
        // The listener is shown the whole requested length, including the zero-filled tail.
        listener_->OnData("DATA", buffer, length, 0, name);
        return static_cast<int32_t>(got);
    }
    // With a null buffer the bytes are skipped but still reported, in 1024-byte pieces; a length
    // of 2500 reports pieces of 1024, 1024 and 452, with 1476, 452 and 0 still to come.
    std::array<uint8_t, 1024> scratch{};
    uint32_t total = 0;
    uint32_t missing = length;
    while (missing > 0) {
        const uint32_t piece = std::min<uint32_t>(missing, scratch.size());
        const uint32_t got = ReadRaw(scratch.data(), piece);
        total += got;
        missing -= piece;
        listener_->OnData("DATA", scratch.data(), got, missing, name);
        if (got < piece) break;
    }
    if (total < length) listener_->OnData("DATA", scratch.data(), 0, length - total, name);
    return static_cast<int32_t>(total);
}

// Bytes past the end come in as zeros. Trace: pending bits 0b101 and wanted 5 with next byte 0xC0
// give 11 held bits; the value is the top five, 0b10111 = 23, and the low 6 bits stay pending. At
// most 7 + 32 bits are held, which fits in 64.
uint32_t SWFStream::ReadBitsSlow(int32_t wanted) {
    uint64_t bitsHeld = pending_;
    int32_t count = pendingCount_;
    while (count < wanted) {
        bitsHeld = (bitsHeld << 8) | ReadByteRaw();
        count += 8;
    }
    pendingCount_ = count - wanted;
    pending_ = static_cast<uint32_t>(bitsHeld & ((1u << pendingCount_) - 1u));
    return static_cast<uint32_t>((bitsHeld >> pendingCount_) & ((uint64_t{1} << wanted) - 1u));
}

void SWFStream::ReportBits(BitField kind, int32_t bits, uint32_t value, const char* name) {
    switch (kind) {
        // Type names carry the width, such as "UB5".
        case BitField::Unsigned: listener_->OnUnsigned(TypeWithBits("UB", bits).c_str(), value, name); break;
        case BitField::Signed: listener_->OnSigned(TypeWithBits("SB", bits).c_str(), static_cast<int32_t>(value), name); break;
        case BitField::Fixed: listener_->OnFixed(TypeWithBits("FB", bits).c_str(), Fixed(static_cast<int32_t>(value)), name); break;
    }
}

int32_t SWFStream::ReadSI32(const char* name) {
    const auto value = static_cast<int32_t>(ReadLittleEndian(4));
    ReportSigned("SI32", value, name);
    return value;
}

uint32_t SWFStream::ReadVU32(const char* name) {
    DropBits();
    uint32_t value = 0;
    for (int32_t i = 0; i < 5; ++i) {
        const uint8_t byte = ReadByteRaw();
        // The fifth byte lands at bit 28 unmasked; its bits above 31 fall away.
        value |= (i < 4 ? (byte & 0x7fu) : static_cast<uint32_t>(byte)) << (7 * i);
        if ((byte & 0x80u) == 0) break;
    }
    ReportUnsigned("VU32", value, name);
    return value;
}

Fixed SWFStream::ReadFixed(const char* name) {
    const Fixed value(static_cast<int32_t>(ReadLittleEndian(4)));
    if (listener_ != nullptr && name != nullptr) listener_->OnFixed("FIXED", value, name);
    return value;
}

Fixed8 SWFStream::ReadFixed8(const char* name) {
    const Fixed8 value(static_cast<int16_t>(ReadLittleEndian(2)));
    if (listener_ != nullptr && name != nullptr) listener_->OnFixed8("FIXED8", value, name);
    return value;
}

float SWFStream::ReadFloat(const char* name) {
    const auto bits = static_cast<uint32_t>(ReadLittleEndian(4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (listener_ != nullptr && name != nullptr) listener_->OnFloat("FLOAT", value, name);
    return value;
}

float SWFStream::ReadFloat16(const char* name) {
    const auto raw = static_cast<uint16_t>(ReadLittleEndian(2));
    ReportSigned("FLOAT16", raw, name);
    const bool negative = (raw & 0x8000u) != 0;
    // Half precision uses 1 sign bit, 5 exponent bits and 10 mantissa bits with a bias of 15. For
    // example 0x3C00 has exponent 15 and mantissa 0, giving 1.0; exponent 0 scales the mantissa by
    // 2^-24.
    const int32_t exponent = (raw >> 10) & 0x1f;
    const int32_t mantissa = raw & 0x3ff;
    float value;
    if (exponent == 31) {
        value = mantissa != 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    } else if (exponent == 0) {
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else {
        value = std::ldexp(1.0f + static_cast<float>(mantissa) / 1024.0f, exponent - 15);
    }
    return negative ? -value : value;
}

float SWFStream::ReadDouble(const char* name) {
    const uint64_t bits = ReadLittleEndian(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (listener_ != nullptr && name != nullptr) listener_->OnDouble("DOUBLE", value, name);
    return static_cast<float>(value);
}

std::string SWFStream::ReadString(const char* name) {
    DropBits();
    std::string text;
    while (true) {
        uint8_t byte = 0;
        // No byte coming back ends the string, so unterminated text stops at the data's end or the
        // limit.
        if (ReadRaw(&byte, 1) == 0 || byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    if (listener_ != nullptr && name != nullptr) listener_->OnString("STRING", text.c_str(), name);
    return text;
}

std::string SWFStream::ReadFixedString(uint32_t count, const char* name) {
    DropBits();
    std::string text;
    bool ended = false;
    // Byte by byte: a count never sizes anything before the bytes are there.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte = 0;
        // Running out of data ends the loop early; ReadRaw has already set shortRead_.
        if (ReadRaw(&byte, 1) == 0) break;
        // Bytes after the first NUL are still read, so the position always moves by `count` when
        // the data holds them.
        if (byte == 0) ended = true;
        if (!ended) text.push_back(static_cast<char>(byte));
    }
    if (listener_ != nullptr && name != nullptr) listener_->OnString("STRING", text.c_str(), name);
    return text;
}

}  // namespace talvo::xvg::swf
