// A listener hears every named field with its type, grouped by record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vector/testing/SwfBuilder.h"
#include "vector/swf/Records.h"

namespace talvo::xvg::swf {
namespace {

// Turns each listener call into one string so a test can compare the whole call sequence in order;
// fixed-point values are recorded by their raw value, and doubles and floats are truncated to
// integers.
class Recorder final : public IFieldListener {
public:
    void OnAlign() override { calls.push_back("align"); }
    // Data is reported by its byte count and the bytes still to come, with no name, as in "DATA
    // 1024/376".
    void OnData(const char* type, const void*, uint32_t count, uint32_t remaining, const char*) override {
        calls.push_back(std::string(type) + " " + std::to_string(count) + "/" + std::to_string(remaining));
    }
    void OnFixed(const char* type, Fixed v, const char* name) override { Add(type, name, v.GetRaw()); }
    void OnFixed8(const char* type, Fixed8 v, const char* name) override { Add(type, name, v.GetRaw()); }
    void OnString(const char* type, const char* text, const char* name) override {
        calls.push_back(std::string(type) + " " + name + "=" + text);
    }
    void OnDouble(const char* type, double v, const char* name) override { Add(type, name, static_cast<int64_t>(v)); }
    void OnFloat(const char* type, float v, const char* name) override { Add(type, name, static_cast<int64_t>(v)); }
    void OnUnsigned(const char* type, uint32_t v, const char* name) override { Add(type, name, v); }
    void OnSigned(const char* type, int32_t v, const char* name) override { Add(type, name, v); }
    void OnGroup(const char* name, bool begin) override { calls.push_back(std::string(begin ? "<" : "</") + name); }
    void OnValue(const char* name, int32_t v) override { Add("value", name, v); }
    void OnLabel(const char* name, const char* text) override { calls.push_back(std::string(name) + ":" + text); }

    std::vector<std::string> calls;

private:
    void Add(const char* type, const char* name, int64_t v) {
        calls.push_back(std::string(type) + " " + name + "=" + std::to_string(v));
    }
};

TEST(FieldListenerTest, ReportsNamedFieldsInGroups) {
    test::BitWriter w;
    // Per the expected calls, this gives a 5-bit field of 3 followed by four 3-bit signed
    // coordinates: -1, 2, 0 and 3.
    w.Rect(-1, 2, 0, 3, 3);
    w.UI16(513);
    // The 1500 zeros cover the unnamed UI16 and the 1400-byte read.
    for (int i = 0; i < 1500; ++i) w.UI8(0);
    std::vector<uint8_t> bytes = w.Get();
    InputMemoryStream memory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SWFStream stream(memory);
    Recorder recorder;
    stream.SetListener(&recorder);
    // ReadRECT opens its RECT group before aligning, so "<RECT" comes before "align", and the
    // group closes after ymax.
    ReadRECT(stream);
    stream.ReadUI16("n");
    stream.ReadUI16();  // without a name: not reported
    // No buffer is given; the expected calls show the 1400 bytes reported as 1024, then 376, with
    // the remaining count falling to 0.
    stream.Read(nullptr, 1400);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"<RECT", "align", "UB5 bits=3", "SB3 xmin=-1", "SB3 xmax=2",
                                                         "SB3 ymin=0", "SB3 ymax=3", "</RECT", "UI16 n=513",
                                                         "DATA 1024/376", "DATA 376/0"}));
}

}  // namespace
}  // namespace talvo::xvg::swf
