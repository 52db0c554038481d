#pragma once
// A field listener that takes every field and says nothing. Attaching any listener makes the readers
// name each field through the stream, which the fast in-place readers must agree with.

#include "vector/swf/FieldListener.h"

namespace talvo::xvg::test {

class SilentFieldListener : public swf::IFieldListener {
public:
    void OnAlign() override {}
    void OnData(const char*, const void*, uint32_t, uint32_t, const char*) override {}
    void OnFixed(const char*, swf::Fixed, const char*) override {}
    void OnFixed8(const char*, swf::Fixed8, const char*) override {}
    void OnString(const char*, const char*, const char*) override {}
    void OnDouble(const char*, double, const char*) override {}
    void OnFloat(const char*, float, const char*) override {}
    void OnUnsigned(const char*, uint32_t, const char*) override {}
    void OnSigned(const char*, int32_t, const char*) override {}
    void OnGroup(const char*, bool) override {}
    void OnValue(const char*, int32_t) override {}
    void OnLabel(const char*, const char*) override {}
};

}  // namespace talvo::xvg::test
