#pragma once
// An inspection hook: every SWF reader names the fields it reads, and a stream with a listener
// reports each one (type, value, name). The viewer installs none; tests and tools may.

#include <cstdint>

#include "vector/swf/FixedPoint.h"

namespace talvo::xvg::swf {

class IFieldListener {
public:
    virtual ~IFieldListener() = default;
    virtual void OnAlign() = 0;
    // `remaining`: bytes of a skipped run still to come after this piece.
    virtual void OnData(const char* type, const void* data, uint32_t count, uint32_t remaining, const char* name) = 0;
    virtual void OnFixed(const char* type, Fixed value, const char* name) = 0;
    virtual void OnFixed8(const char* type, Fixed8 value, const char* name) = 0;
    virtual void OnString(const char* type, const char* text, const char* name) = 0;
    virtual void OnDouble(const char* type, double value, const char* name) = 0;
    virtual void OnFloat(const char* type, float value, const char* name) = 0;
    virtual void OnUnsigned(const char* type, uint32_t value, const char* name) = 0;
    virtual void OnSigned(const char* type, int32_t value, const char* name) = 0;
    virtual void OnGroup(const char* name, bool begin) = 0;
    virtual void OnValue(const char* name, int32_t value) = 0;
    virtual void OnLabel(const char* name, const char* text) = 0;
};

}  // namespace talvo::xvg::swf
