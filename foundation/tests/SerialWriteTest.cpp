/*
 * Checks Document::Write. A shared or cyclic graph comes out with each object once, and floating
 * infinities and NaN become strings. Each kind of fault returns its ErrorCode, logs one line
 * naming the object and field, and leaves the output value as it was. Schemas that cannot be
 * registered, because two types claim one name or a type has a reserved name, fail both Write and
 * Read with InvalidSchema; the rules of IsReservedName and ErrorCodeName are checked last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/serial/Document.h"
#include "foundation/serial/JsonText.h"
#include "foundation/tests/SerialGraph.h"

namespace talvo::serial::testing {
namespace {

TEST(SerialWrite, SharedObjectsWrittenOnceAndCyclesEndAtKnownIds) {
    SampleGraph graph;
    Json::Value out;
    ASSERT_EQ(graph.doc.Write(out), ErrorCode::NoError);
    EXPECT_EQ(PrintJsonCompact(out), kSampleText);
}

TEST(SerialWrite, FloatingSpecialsBecomeStrings) {
    TypedDocument<Numbers> doc("Numbers", 0);
    doc.SetVersion(0);
    Numbers* n = doc.SetRoot(std::make_unique<Numbers>());
    n->f = std::numeric_limits<float>::quiet_NaN();
    n->d = -std::numeric_limits<double>::infinity();
    Json::Value out;
    ASSERT_EQ(doc.Write(out), ErrorCode::NoError);
    // The root object is objects[0].
    const Json::Value& fields = out["objects"][0]["fields"];
    EXPECT_EQ(fields["f"], "nan");
    EXPECT_EQ(fields["d"], "-inf");
    n->d = std::numeric_limits<double>::infinity();
    // Writing again into the same value replaces the earlier output, so the field now reads "inf".
    ASSERT_EQ(doc.Write(out), ErrorCode::NoError);
    EXPECT_EQ(out["objects"][0]["fields"]["d"], "inf");
}

struct WriteFault {
    const char* name;
    std::function<void(SampleGraph&)> spoil;
    ErrorCode code;
    std::string detail;
};

TEST(SerialWrite, FaultsAreReportedWithCodeAndLocationAndLeaveOutputUntouched) {
    // Each entry spoils a sample graph in one way and gives the code and location the single error
    // line must carry: the sound alternative exists only from version 2, the pushed null lands at
    // items[2] after the two existing entries, and at version -1 not even the root type is
    // registered.
    const std::vector<WriteFault> faults = {
        {"variant holds nothing", [](SampleGraph& g) { g.first->info.Reset(); }, ErrorCode::EmptyVariant, "{ref_1:Asset}.info"},
        {"alternative not yet in the version", [](SampleGraph& g) { g.second->info.Set(SoundInfo{3}); },
         ErrorCode::InvalidVariantType, "{ref_2:Asset}.info"},
        {"enum value without name", [](SampleGraph& g) { g.second->status = Status::Unnamed; }, ErrorCode::InvalidEnumValue,
         "{ref_2:Asset}.status"},
        {"empty reference", [](SampleGraph& g) { g.catalog->secondary = nullptr; }, ErrorCode::NullReference,
         "{ref_0:Catalog}.secondary"},
        {"empty reference in an array", [](SampleGraph& g) { g.catalog->items.push_back(nullptr); }, ErrorCode::NullReference,
         "{ref_0:Catalog}.items[2]"},
        {"root type not in the version", [](SampleGraph& g) { g.doc.SetVersion(-1); }, ErrorCode::UnregisteredType,
         "{ref_0:Catalog}"},
    };
    for (const WriteFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A new graph per case, so one case's damage cannot reach the next.
        SampleGraph graph;
        fault.spoil(graph);
        // Starting from a non-null value shows that a failing Write does not even clear the
        // output.
        Json::Value out("untouched");
        log::LogCapture capture;
        EXPECT_EQ(graph.doc.Write(out), fault.code);
        EXPECT_EQ(out, Json::Value("untouched"));
        EXPECT_EQ(capture.Messages(log::LogLevel::Error),
                  std::vector<std::string>{ReportLine("Catalog", fault.code, fault.detail)});
    }
}

TEST(SerialWrite, DocumentWithoutRootReportsMissingRootObject) {
    CatalogDocument doc("Catalog", kCatalogVersion);
    Json::Value out("untouched");
    log::LogCapture capture;
    EXPECT_TRUE(doc.HasNoRoot());
    EXPECT_EQ(doc.Write(out), ErrorCode::MissingRootObject);
    EXPECT_EQ(out, Json::Value("untouched"));
    // With no object to locate, the line carries only the code.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"serial::Document(Catalog): MissingRootObject"});
}

// Two different types that claim one name, and a type with a reserved name.
class Clash : public Referable<Clash> {
public:
    static constexpr const char* kSerialName = "Asset";
    // Clash takes the name "Asset" and also refers to the real Asset, so registering its fields
    // puts two different types under one name.
    Ref<Asset> other;
    static auto SerialFields() { return std::tuple{Field("other", &Clash::other)}; }
};
class Reserved : public Referable<Reserved> {
public:
    // Begins and ends with an underscore, which IsReservedName treats as reserved.
    static constexpr const char* kSerialName = "_Reserved_";
    static auto SerialFields() { return std::tuple{}; }
};

TEST(SerialWrite, SchemaThatCannotBeRegisteredReportsInvalidSchema) {
    log::LogCapture capture;
    TypedDocument<Clash> clash("Clash", 0);
    clash.SetVersion(0);
    clash.SetRoot(std::make_unique<Clash>());
    Json::Value out;
    EXPECT_EQ(clash.Write(out), ErrorCode::InvalidSchema);
    // The schema error comes back before the malformed root "a" and the empty object are looked
    // at.
    EXPECT_EQ(clash.Read(ParseOrFail(R"({"doctype":"Clash","version":0,"root":"a","objects":[{}]})")),
              ErrorCode::InvalidSchema);

    TypedDocument<Reserved> reserved("Reserved", 0);
    reserved.SetVersion(0);
    reserved.SetRoot(std::make_unique<Reserved>());
    EXPECT_EQ(reserved.Write(out), ErrorCode::InvalidSchema);
    // One line per failing call: the write and the read of Clash, then the write of Reserved.
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"serial::Document(Clash): InvalidSchema",
                                                             "serial::Document(Clash): InvalidSchema",
                                                             "serial::Document(Reserved): InvalidSchema"}));
}

TEST(SerialNames, ReservedNamesAndErrorCodeNames) {
    // A name is reserved when it starts and ends with '_': "_" alone qualifies, while "" and names
    // with an underscore at one end only do not.
    EXPECT_TRUE(IsReservedName("_x_"));
    EXPECT_TRUE(IsReservedName("_"));
    EXPECT_FALSE(IsReservedName(""));
    EXPECT_FALSE(IsReservedName("_x"));
    EXPECT_FALSE(IsReservedName("x_"));

    EXPECT_STREQ(ErrorCodeName(ErrorCode::NoError), "NoError");
    EXPECT_STREQ(ErrorCodeName(ErrorCode::InvalidObjectField), "InvalidObjectField");
    EXPECT_STREQ(ErrorCodeName(ErrorCode::UnexpectedValue), "UnexpectedValue");
    EXPECT_STREQ(ErrorCodeName(ErrorCode::EmptyVariant), "EmptyVariant");
    // Values without a name, on either side of the enum, come back as "Unknown" rather than
    // failing.
    EXPECT_STREQ(ErrorCodeName(static_cast<ErrorCode>(23)), "Unknown");
    EXPECT_STREQ(ErrorCodeName(static_cast<ErrorCode>(-1)), "Unknown");
}

}  // namespace
}  // namespace talvo::serial::testing
