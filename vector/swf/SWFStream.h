#pragma once
// Reads the SWF's primitive types from a byte source: bit fields (most significant bit first),
// little-endian integers, fixed and floating point, strings. A stream may be limited to a body of
// known length (a tag, a glyph); limited streams stacked on a parent end where the parent ends.
//
// Reading never fails: bytes past the end read as zeros and bit fields there as 0. Callers learn of
// truncation from positions and from AtEnd, which every loop over counts read from the file also
// checks, so that a count cannot make a reader build more than the data holds.

#include <cstdint>
#include <limits>
#include <string>

#include "vector/io/StreamReader.h"
#include "vector/swf/FieldListener.h"
#include "vector/swf/FixedPoint.h"

namespace talvo::xvg::swf {

class SWFStream final : public IStreamReader {
public:
    explicit SWFStream(IStreamReader& source);
    SWFStream(IStreamReader& source, uint32_t limit);
    // A body inside the parent (a tag, a sprite's inner tag); takes over the parent's listener.
    SWFStream(SWFStream& parent, uint32_t limit);
    SWFStream(const SWFStream&) = delete;
    SWFStream& operator=(const SWFStream&) = delete;

    int64_t GetPosition() override;
    // Raw bytes (a null buffer skips them), reported as "DATA" without a name.
    int32_t Read(void* buffer, uint32_t length) override { return ReadData(buffer, length, nullptr); }
    int32_t ReadData(void* buffer, uint32_t length, const char* name);

    void SetListener(IFieldListener* listener) { listener_ = listener; }
    IFieldListener* GetListener() const { return listener_; }

    // Where the body ends on the position scale (INT64_MAX without a limit).
    int64_t GetEnd() const { return end_; }
    // Bytes the limits still allow (not what the source holds).
    uint64_t BytesLeft();
    // A read came up short, or the limit is reached: nothing more of substance can follow.
    bool AtEnd();

    void ByteAlign();
    uint32_t ReadUB(int32_t bits, const char* name = nullptr);
    int32_t ReadSB(int32_t bits, const char* name = nullptr);
    Fixed ReadFB(int32_t bits, const char* name = nullptr);
    bool ReadBool(const char* name = nullptr) { return ReadUB(1, name) != 0; }
    uint8_t ReadUI8(const char* name = nullptr);
    uint16_t ReadUI16(const char* name = nullptr);
    int16_t ReadSI16(const char* name = nullptr);
    uint32_t ReadUI32(const char* name = nullptr);
    int32_t ReadSI32(const char* name = nullptr);
    uint32_t ReadVU32(const char* name = nullptr);
    Fixed ReadFixed(const char* name = nullptr);
    Fixed8 ReadFixed8(const char* name = nullptr);
    float ReadFloat(const char* name = nullptr);
    float ReadFloat16(const char* name = nullptr);
    // Read as a double, returned narrowed.
    float ReadDouble(const char* name = nullptr);
    // Bytes up to and including a NUL (or the end of the data), without the NUL.
    std::string ReadString(const char* name = nullptr);
    // Exactly `count` bytes; the text is what comes before the first NUL among them.
    std::string ReadFixedString(uint32_t count, const char* name = nullptr);

    void Group(const char* name, bool begin) {
        if (listener_ != nullptr) listener_->OnGroup(name, begin);
    }
    void Value(const char* name, int32_t value) {
        if (listener_ != nullptr) listener_->OnValue(name, value);
    }
    void Label(const char* name, const char* text) {
        if (listener_ != nullptr) listener_->OnLabel(name, text);
    }

private:
    // Unreported bytes within the limit; a short read marks the end.
    uint32_t ReadRaw(void* buffer, uint32_t length);
    uint8_t ReadByteRaw();
    // `count` bytes (at most 8) little-endian, the missing ones zero.
    uint64_t ReadLittleEndian(uint32_t count);
    void DropBits() { pendingCount_ = 0; }
    template <class T>
    void ReportSigned(const char* type, T value, const char* name) {
        if (listener_ != nullptr && name != nullptr) listener_->OnSigned(type, static_cast<int32_t>(value), name);
    }
    template <class T>
    void ReportUnsigned(const char* type, T value, const char* name) {
        if (listener_ != nullptr && name != nullptr) listener_->OnUnsigned(type, static_cast<uint32_t>(value), name);
    }

    IStreamReader* source_;
    SWFStream* parent_ = nullptr;
    // The buffered reader at the bottom of the chain, read in place when a value lies in its buffer.
    BufferedStreamReader* base_ = nullptr;
    IFieldListener* listener_ = nullptr;
    int64_t end_ = std::numeric_limits<int64_t>::max();
    int32_t pendingCount_ = 0;
    uint32_t pending_ = 0;
    bool shortRead_ = false;
};

// Opens a named group on construction and closes it on destruction, also on an early return.
class FieldGroup {
public:
    FieldGroup(SWFStream& stream, const char* name) : stream_(stream), name_(name) { stream_.Group(name_, true); }
    ~FieldGroup() { stream_.Group(name_, false); }
    FieldGroup(const FieldGroup&) = delete;
    FieldGroup& operator=(const FieldGroup&) = delete;

private:
    SWFStream& stream_;
    const char* name_;
};

}  // namespace talvo::xvg::swf
