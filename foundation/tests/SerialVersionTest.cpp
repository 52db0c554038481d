/*
 * Checks how documents move between schema versions. Writing emits exactly the fields of the
 * version set on the document. Reading an older document keeps that document's version and leaves
 * the fields it lacks empty. A field or variant alternative is accepted only in the versions it
 * belongs to. A read at version 0, followed by the caller's own upgrade and a write at the current
 * version, must reproduce the current sample text; the last test adds a record type that contains
 * itself and checks that it registers, writes nested, and reports a bad leaf with its full path.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/serial/Document.h"
#include "foundation/tests/SerialGraph.h"

namespace talvo::serial::testing {
namespace {

// The sample graph at version 0: "legacyCount" instead of "note", assets without "info".
constexpr const char* kVersion0Text =
    R"({"doctype":"Catalog","objects":[)"
    R"({"fields":{"items":["ref_2","ref_1"],"legacyCount":2,"primary":"ref_1","secondary":"ref_1","title":"Trip"},)"
    R"("id":"ref_0","type":"Catalog"},)"
    R"({"fields":{"name":"map","owner":"ref_0","progress":0.5,"status":"processing"},"id":"ref_1","type":"Asset"},)"
    R"({"fields":{"name":"song","owner":"ref_0","progress":1.0,"status":"ready"},"id":"ref_2","type":"Asset"}],)"
    R"("root":"ref_0","version":0})";

TEST(SerialVersion, WriterWritesExactlyTheFieldsOfTheVersion) {
    SampleGraph graph;
    // legacyCount belongs to version 0, so it must be set for the output to carry the text's
    // "legacyCount":2.
    graph.catalog->legacyCount = 2;
    // The graph is written at version 0 here, so note and info must be left out and legacyCount
    // written.
    graph.doc.SetVersion(0);
    Json::Value out;
    ASSERT_EQ(graph.doc.Write(out), ErrorCode::NoError);
    EXPECT_EQ(PrintJsonCompact(out), kVersion0Text);
}

TEST(SerialVersion, OlderDocumentIsReadAtItsVersionAndUpgradedByTheCaller) {
    CatalogDocument doc("Catalog", kCatalogVersion);
    ASSERT_EQ(doc.Read(ParseOrFail(kVersion0Text)), ErrorCode::NoError);
    // The document keeps the version found in the text, 0, not the reader's current version;
    // upgrading is left to the caller.
    EXPECT_EQ(doc.GetVersion(), 0);
    Catalog* catalog = doc.GetRoot();
    EXPECT_EQ(catalog->legacyCount, 2);
    // Version 0 assets carry no info, so the variant comes back empty.
    EXPECT_TRUE(catalog->primary->info.IsEmpty());

    // The caller's upgrade: fill what version 1 added, then write at version 1.
    catalog->note = "n";
    catalog->primary->info.Set(ImageInfo{640, 480, {{"http://x/a.png", "a.png"}}});
    // items lists ref_2 first, so items[0] is the "song" asset while primary is ref_1, the "map"
    // asset; each needs an info before version 1 can be written.
    catalog->items[0]->info.Set(ImageInfo{1, 2, {}});
    doc.SetVersion(kCatalogVersion);
    Json::Value out;
    ASSERT_EQ(doc.Write(out), ErrorCode::NoError);
    EXPECT_EQ(PrintJsonCompact(out), kSampleText);
}

TEST(SerialVersion, FieldsOfOtherVersionsAreNeitherExpectedNorAccepted) {
    // "note" exists from version 1 on: a version 0 document that has it holds a surplus member.
    Json::Value input = ParseOrFail(kVersion0Text);
    input["objects"][0]["fields"]["note"] = "n";
    CatalogDocument doc("Catalog", kCatalogVersion);
    log::LogCapture capture;
    EXPECT_EQ(doc.Read(input), ErrorCode::UnexpectedObjectField);
    // The report names the object as {id:type}.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"serial::Document(Catalog): UnexpectedObjectField: "
                                                           "{ref_0:Catalog}"});
    // A failed read leaves the document as if never read: version -1 and no root.
    EXPECT_EQ(doc.GetVersion(), -1);
    EXPECT_TRUE(doc.HasNoRoot());
}

TEST(SerialVersion, VariantAlternativeExistsFromItsOwnVersion) {
    // A reader whose current version is 2 takes the sound alternative, which exists from 2 on.
    Json::Value input = ParseOrFail(kSampleText);
    input["version"] = 2;
    // objects[2] is ref_2, the asset that items[0] points to, which is what is read back below.
    input["objects"][2]["fields"]["info"] = ParseOrFail(R"({"type":"SoundInfo","value":{"seconds":2.5}})");
    CatalogDocument doc("Catalog", 2);
    ASSERT_EQ(doc.Read(input), ErrorCode::NoError);
    const SoundInfo* sound = doc.GetRoot()->items[0]->info.Get<SoundInfo>();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->seconds, 2.5);

    Json::Value out;
    ASSERT_EQ(doc.Write(out), ErrorCode::NoError);
    // Writing at version 2 must give back the input exactly, sound alternative included.
    EXPECT_EQ(out, input);
}

// A record that holds records of its own type.
struct Node {
    std::string label;
    std::vector<Node> children;
    // children is a vector of Node itself, so registering Node's fields reaches Node again while
    // it is still being registered.
    static auto SerialFields() { return std::tuple{Field("label", &Node::label), Field("children", &Node::children)}; }
};
class Outline : public Referable<Outline> {
public:
    static constexpr const char* kSerialName = "Outline";
    Node top;
    static auto SerialFields() { return std::tuple{Field("top", &Outline::top)}; }
};

TEST(SerialVersion, RecursiveRecordTypesRegisterAndRoundTrip) {
    TypedDocument<Outline> doc("Outline", 0);
    doc.SetVersion(0);
    // Three levels deep: a holds b and d, and b holds c.
    doc.SetRoot(std::make_unique<Outline>())->top = Node{"a", {Node{"b", {Node{"c", {}}}}, Node{"d", {}}}};
    Json::Value out;
    ASSERT_EQ(doc.Write(out), ErrorCode::NoError);
    EXPECT_EQ(PrintJsonCompact(out["objects"][0]["fields"]),
              R"({"top":{"children":[{"children":[{"children":[],"label":"c"}],"label":"b"},)"
              R"({"children":[],"label":"d"}],"label":"a"}})");

    // Corrupts the label of c, the innermost node, so the error path must name every step down to
    // it.
    out["objects"][0]["fields"]["top"]["children"][0]["children"][0]["label"] = 1;
    TypedDocument<Outline> back("Outline", 0);
    log::LogCapture capture;
    EXPECT_EQ(back.Read(out), ErrorCode::InvalidObjectField);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"serial::Document(Outline): InvalidObjectField: "
                                                           "{ref_0:Outline}.top.children[0].children[0].label: "
                                                           "expected string"});
}

}  // namespace
}  // namespace talvo::serial::testing
