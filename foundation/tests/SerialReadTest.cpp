/*
 * Tests reading object-graph documents into a TypedDocument. A document is a JSON envelope holding
 * doctype, version, a root id and an objects array whose entries carry id, type and fields. A good
 * read rebuilds shared references and cycles and writes back identical text. Each malformed input
 * yields a specific ErrorCode and exactly one error log line, while the document keeps its earlier
 * contents. Typed fields accept only their JSON kind and range, and the header can be read on its
 * own beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/serial/Document.h"
#include "foundation/tests/SerialGraph.h"

namespace talvo::serial::testing {
namespace {

TEST(SerialRead, RoundTripKeepsSharedObjectsAndCycles) {
    CatalogDocument doc("Catalog", kCatalogVersion);
    // ParseOrFail has already flagged text that is not strict JSON, so Read receives a parsed
    // value.
    ASSERT_EQ(doc.Read(ParseOrFail(kSampleText)), ErrorCode::NoError);
    EXPECT_EQ(doc.GetVersion(), 1);
    Catalog* catalog = doc.GetRoot();
    ASSERT_NE(catalog, nullptr);
    ASSERT_EQ(doc.GetObjects().size(), 3u);
    // The catalog is entry ref_0 in the text yet comes last in GetObjects.
    EXPECT_EQ(doc.GetObjects().back().get(), catalog);
    EXPECT_EQ(catalog->title, "Trip");
    EXPECT_EQ(catalog->note, "n");

    Asset* first = catalog->primary.Get();
    ASSERT_NE(first, nullptr);
    // primary, secondary and items[1] all resolve to one shared Asset, not to copies.
    EXPECT_EQ(catalog->secondary.Get(), first);
    ASSERT_EQ(catalog->items.size(), 2u);
    EXPECT_EQ(catalog->items[1].Get(), first);
    Asset* second = catalog->items[0].Get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // owner closes the cycle from each asset back to the root.
    EXPECT_EQ(first->owner.Get(), catalog);
    EXPECT_EQ(second->owner.Get(), catalog);

    EXPECT_EQ(first->name, "map");
    EXPECT_EQ(first->status, Status::Processing);
    EXPECT_EQ(first->progress, 0.5f);
    // Get<ImageInfo> returns the stored alternative, which is non-null here because the variant
    // holds an ImageInfo.
    const ImageInfo* image = first->info.Get<ImageInfo>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 480);
    ASSERT_EQ(image->files.size(), 1u);
    EXPECT_EQ(image->files[0].url, "http://x/a.png");
    EXPECT_EQ(image->files[0].path, "a.png");

    // Written again, the graph gives the same document.
    Json::Value again;
    ASSERT_EQ(doc.Write(again), ErrorCode::NoError);
    // kSampleText lists object keys alphabetically, matching the compact printer, so the rewritten
    // graph must reproduce ids, values and entry order exactly.
    EXPECT_EQ(PrintJsonCompact(again), kSampleText);
}

TEST(SerialRead, IdsAreOpaqueEntriesMayStandInAnyOrderAndUnreferencedObjectsStay) {
    // The ids are arbitrary strings, the root entry comes last and "x" refers to "top" before that
    // entry appears, so reading must handle forward references.
    const char* text = R"({"doctype":"Catalog","version":1,"root":"top","objects":[
        {"id":"x","type":"Asset","fields":{"name":"x","status":"failed","progress":0,
            "info":{"type":"ImageInfo","value":{"width":1,"height":1,"files":[]}},"owner":"top"}},
        {"id":"orphan","type":"Asset","fields":{"name":"o","status":"ready","progress":0,
            "info":{"type":"ImageInfo","value":{"width":1,"height":1,"files":[]}},"owner":"top"}},
        {"id":"top","type":"Catalog","fields":{"title":"","primary":"x","secondary":"x","items":[],"note":""}}]})";
    CatalogDocument doc("Catalog", kCatalogVersion);
    ASSERT_EQ(doc.Read(ParseOrFail(text)), ErrorCode::NoError);
    // The orphan asset is referenced by nothing, yet it is still kept.
    EXPECT_EQ(doc.GetObjects().size(), 3u);
    // primary resolves through the id "x" to the asset whose status is "failed".
    EXPECT_EQ(doc.GetRoot()->primary->status, Status::Failed);
}

// One malformed-document case: spoil edits a copy of the sample, and code and detail give the
// expected result and the detail part of the log line.
struct BadDocument {
    const char* name;
    std::function<void(Json::Value&)> spoil;
    ErrorCode code;
    std::string detail;
};

// Paths into the sample document.
Json::Value& CatalogFields(Json::Value& d) { return d["objects"][0]["fields"]; }
// The indexes follow kSampleText: entry 0 is the catalog and entry 1 is the asset named map.
Json::Value& AssetFields(Json::Value& d) { return d["objects"][1]["fields"]; }
Json::Value& Info(Json::Value& d) { return AssetFields(d)["info"]; }
Json::Value& Image(Json::Value& d) { return Info(d)["value"]; }

TEST(SerialRead, MalformedDocumentsFailWithCodeAndLocation) {
    // Rows are grouped by layer. Details locate faults as {id:Type}.field, with .name for nested
    // records and [i] for array elements, and some add a colon and the expected kind.
    const std::vector<BadDocument> bad = {
        // envelope
        {"not an object", [](Json::Value& d) { d = Json::Value(Json::arrayValue); }, ErrorCode::InvalidDocument, ""},
        {"null", [](Json::Value& d) { d = Json::Value(); }, ErrorCode::InvalidDocument, ""},
        {"no doctype", [](Json::Value& d) { d.removeMember("doctype"); }, ErrorCode::MissingHeaderField, ""},
        {"no objects", [](Json::Value& d) { d.removeMember("objects"); }, ErrorCode::MissingHeaderField, ""},
        {"doctype not a string", [](Json::Value& d) { d["doctype"] = 1; }, ErrorCode::InvalidHeader, ""},
        {"version with a fraction", [](Json::Value& d) { d["version"] = 1.5; }, ErrorCode::InvalidHeader, ""},
        {"version as a string", [](Json::Value& d) { d["version"] = "1"; }, ErrorCode::InvalidHeader, ""},
        {"version beyond 32 bits", [](Json::Value& d) { d["version"] = Json::Int64(2147483648LL); }, ErrorCode::InvalidHeader,
         ""},
        {"root not a string", [](Json::Value& d) { d["root"] = 0; }, ErrorCode::InvalidHeader, ""},
        {"objects an object", [](Json::Value& d) { d["objects"] = Json::Value(Json::objectValue); }, ErrorCode::InvalidHeader,
         ""},
        {"fifth member", [](Json::Value& d) { d["extra"] = 1; }, ErrorCode::UnexpectedHeaderField, ""},
        {"other doctype", [](Json::Value& d) { d["doctype"] = "Catalogue"; }, ErrorCode::UnexpectedDocType,
         "Catalogue: expected Catalog"},
        {"newer version", [](Json::Value& d) { d["version"] = 2; }, ErrorCode::UnexpectedDocVersion, "2"},
        {"no objects listed", [](Json::Value& d) { d["objects"] = Json::Value(Json::arrayValue); },
         ErrorCode::MissingRootObject, ""},
        {"no entry bears the root id", [](Json::Value& d) { d["root"] = "ref_9"; }, ErrorCode::MissingRootObject, ""},
        {"root of another type", [](Json::Value& d) { d["root"] = "ref_1"; }, ErrorCode::InvalidRootType, ""},
        // entries
        {"entry not an object", [](Json::Value& d) { d["objects"][1] = 5; }, ErrorCode::MissingHeaderField, ""},
        {"entry without id", [](Json::Value& d) { d["objects"][1].removeMember("id"); }, ErrorCode::MissingHeaderField, ""},
        {"fields an array", [](Json::Value& d) { d["objects"][1]["fields"] = Json::Value(Json::arrayValue); },
         ErrorCode::InvalidObjectHeader, ""},
        {"type not a string", [](Json::Value& d) { d["objects"][1]["type"] = 5; }, ErrorCode::InvalidObjectHeader, ""},
        {"id not a string", [](Json::Value& d) { d["objects"][1]["id"] = 1; }, ErrorCode::InvalidObjectHeader, ""},
        {"fourth entry member", [](Json::Value& d) { d["objects"][1]["extra"] = 1; }, ErrorCode::UnexpectedHeaderField, ""},
        {"duplicate id, checked before the type",
         [](Json::Value& d) {
             // The id clash is reported although the type is also wrong, which shows ids are
             // checked before types.
             d["objects"][1]["id"] = "ref_0";
             d["objects"][1]["type"] = "Nope";
         },
         ErrorCode::DuplicateObjectId, "ref_0"},
        {"unknown type", [](Json::Value& d) { d["objects"][1]["type"] = "Nope"; }, ErrorCode::UnregisteredType, "Nope"},
        {"variant alternative as an entry", [](Json::Value& d) { d["objects"][1]["type"] = "ImageInfo"; },
         ErrorCode::UnregisteredType, "ImageInfo"},
        // fields
        {"missing field", [](Json::Value& d) { CatalogFields(d).removeMember("title"); }, ErrorCode::MissingObjectField,
         "{ref_0:Catalog}.title"},
        {"missing field reported before surplus",
         [](Json::Value& d) {
             CatalogFields(d).removeMember("title");
             CatalogFields(d)["extra"] = 1;
         },
         ErrorCode::MissingObjectField, "{ref_0:Catalog}.title"},
        {"surplus field", [](Json::Value& d) { CatalogFields(d)["extra"] = 1; }, ErrorCode::UnexpectedObjectField,
         "{ref_0:Catalog}"},
        {"field of an older version", [](Json::Value& d) { CatalogFields(d)["legacyCount"] = 1; },
         ErrorCode::UnexpectedObjectField, "{ref_0:Catalog}"},
        {"string field holds a number", [](Json::Value& d) { CatalogFields(d)["title"] = 5; }, ErrorCode::InvalidObjectField,
         "{ref_0:Catalog}.title: expected string"},
        {"array field holds an object", [](Json::Value& d) { CatalogFields(d)["items"] = Json::objectValue; },
         ErrorCode::InvalidObjectField, "{ref_0:Catalog}.items: expected array"},
        {"reference not a string", [](Json::Value& d) { CatalogFields(d)["items"][1] = 5; }, ErrorCode::InvalidObjectField,
         "{ref_0:Catalog}.items[1]: expected string"},
        {"reference to no entry", [](Json::Value& d) { CatalogFields(d)["primary"] = "ref_7"; },
         ErrorCode::UnresolvableReference, "ref_7"},
        {"reference to the wrong type", [](Json::Value& d) { CatalogFields(d)["items"][0] = "ref_0"; },
         ErrorCode::InvalidReferenceType, "referencing ref_0"},
        {"unknown enum name", [](Json::Value& d) { AssetFields(d)["status"] = "Ready"; }, ErrorCode::InvalidEnumValue,
         "{ref_1:Asset}.status"},
        {"enum as a number", [](Json::Value& d) { AssetFields(d)["status"] = 0; }, ErrorCode::InvalidObjectField,
         "{ref_1:Asset}.status: expected string"},
        {"float out of range", [](Json::Value& d) { AssetFields(d)["progress"] = 1e39; }, ErrorCode::InvalidObjectField,
         "{ref_1:Asset}.progress: range error"},
        // variants
        {"variant not an object", [](Json::Value& d) { Info(d) = "ImageInfo"; }, ErrorCode::InvalidObjectField,
         "{ref_1:Asset}.info: expected object"},
        {"variant without value", [](Json::Value& d) { Info(d).removeMember("value"); }, ErrorCode::MissingObjectField,
         "{ref_1:Asset}.info"},
        {"variant type not a string", [](Json::Value& d) { Info(d)["type"] = 5; }, ErrorCode::InvalidObjectField,
         "{ref_1:Asset}.info: invalid variant type"},
        {"third variant member", [](Json::Value& d) { Info(d)["extra"] = 1; }, ErrorCode::UnexpectedObjectField,
         "{ref_1:Asset}.info"},
        {"variant type unknown", [](Json::Value& d) { Info(d)["type"] = "Nope"; }, ErrorCode::UnregisteredType,
         "{ref_1:Asset}.info"},
        {"variant type of a later version", [](Json::Value& d) { Info(d)["type"] = "SoundInfo"; }, ErrorCode::UnregisteredType,
         "{ref_1:Asset}.info"},
        {"variant type no alternative", [](Json::Value& d) { Info(d)["type"] = "Asset"; }, ErrorCode::InvalidVariantType,
         "{ref_1:Asset}.info"},
        {"variant value not an object", [](Json::Value& d) { Image(d) = 1; }, ErrorCode::InvalidObjectField,
         "{ref_1:Asset}.info: expected object"},
        {"missing field inside a variant", [](Json::Value& d) { Image(d).removeMember("width"); },
         ErrorCode::MissingObjectField, "{ref_1:Asset}.info.width"},
        // records in arrays
        {"array element not a record", [](Json::Value& d) { Image(d)["files"][0] = 5; }, ErrorCode::InvalidObjectField,
         "{ref_1:Asset}.info.files[0]: expected object"},
        {"wrong kind inside an array element", [](Json::Value& d) { Image(d)["files"][0]["path"] = 5; },
         ErrorCode::InvalidObjectField, "{ref_1:Asset}.info.files[0].path: expected string"},
        {"surplus member of an array element", [](Json::Value& d) { Image(d)["files"][0]["extra"] = 5; },
         ErrorCode::UnexpectedObjectField, "{ref_1:Asset}.info.files[0]"},
    };
    // The sample is parsed once, and each row spoils its own copy.
    const Json::Value sample = ParseOrFail(kSampleText);
    for (const BadDocument& row : bad) {
        SCOPED_TRACE(row.name);
        Json::Value input = sample;
        row.spoil(input);
        // A failed read leaves the document as it was.
        CatalogDocument doc("Catalog", kCatalogVersion);
        // Reading the good sample first gives a known state to compare with after the failing
        // read.
        ASSERT_EQ(doc.Read(sample), ErrorCode::NoError);
        Catalog* before = doc.GetRoot();
        // Capture starts after the good read, so only the failing read's output is compared.
        log::LogCapture capture;
        EXPECT_EQ(doc.Read(input), row.code);
        // Exactly one error line is expected. ReportLine adds no trailing colon when the detail is
        // empty.
        EXPECT_EQ(capture.Messages(log::LogLevel::Error),
                  std::vector<std::string>{ReportLine("Catalog", row.code, row.detail)});
        // Comparing the root pointer, not just the contents, shows that the old objects stay in
        // place.
        EXPECT_EQ(doc.GetRoot(), before);
        EXPECT_EQ(doc.GetObjects().size(), 3u);
        EXPECT_EQ(doc.GetVersion(), 1);
    }
}

// One typed-field case. value replaces the valid default of the named Numbers field.
struct TypedRead {
    const char* field;
    Json::Value value;
    std::string error;  // empty: accepted
};

TEST(SerialRead, TypedReadsAcceptOnlyTheirKindAndRange) {
    // Integers accept whole doubles such as 7.0 but not fractions or strings, and the value must
    // fit the C++ type. 1e39 overflows a float but fits a double. A JSON NaN or infinity number is
    // a range error, while the non-finite values are accepted as lowercase strings such as "nan",
    // "inf" and "-inf".
    const std::vector<TypedRead> rows = {
        {"b", true, ""},
        {"b", 1, "expected bool"},
        {"i", -2147483647 - 1, ""},
        {"i", 7.0, ""},
        {"i", Json::Int64(2147483648LL), "expected int"},
        {"i", 3.5, "expected int"},
        {"i", "3", "expected int"},
        {"l", Json::Int64(-9223372036854775807LL - 1), ""},
        {"l", Json::UInt64(9223372036854775808ULL), "expected int64"},
        {"u", Json::UInt(4294967295U), ""},
        {"u", -1, "expected uint"},
        {"u", Json::Int64(4294967296LL), "expected uint"},
        {"ul", Json::UInt64(18446744073709551615ULL), ""},
        {"ul", -1, "expected uint64"},
        {"f", 3.4028234663852886e38, ""},
        {"f", 1e39, "range error"},
        {"f", -1e39, "range error"},
        {"f", std::numeric_limits<double>::quiet_NaN(), "range error"},
        {"f", "nan", ""},
        {"f", "-inf", ""},
        {"f", "NaN", "expected float"},
        {"f", "1.5", "expected float"},
        {"f", false, "expected float"},
        {"d", 1e39, ""},
        {"d", std::numeric_limits<double>::infinity(), "range error"},
        {"d", "inf", ""},
        {"d", Json::Value(), "expected float"},
        {"s", "", ""},
        {"s", Json::Value(Json::arrayValue), "expected string"},
    };
    // Every field starts valid, so only the edited field can fail.
    const Json::Value valid = ParseOrFail(
        R"({"doctype":"Numbers","version":0,"root":"n","objects":[{"id":"n","type":"Numbers",)"
        R"("fields":{"b":false,"i":0,"l":0,"u":0,"ul":0,"f":0,"d":0,"s":""}}]})");
    for (const TypedRead& row : rows) {
        // PrintJsonCompact puts the value in the trace, so a failing row can be identified.
        SCOPED_TRACE(std::string(row.field) + " = " + PrintJsonCompact(row.value));
        Json::Value input = valid;
        input["objects"][0]["fields"][row.field] = row.value;
        // A new document and capture for each row keep the rows independent.
        TypedDocument<Numbers> doc("Numbers", 0);
        log::LogCapture capture;
        if (row.error.empty()) {
            EXPECT_EQ(doc.Read(input), ErrorCode::NoError);
        } else {
            EXPECT_EQ(doc.Read(input), ErrorCode::InvalidObjectField);
            // All captured messages are compared here, so the read must log nothing besides the
            // one error.
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{ReportLine(
                                              "Numbers", ErrorCode::InvalidObjectField,
                                              std::string("{n:Numbers}.") + row.field + ": " + row.error)});
        }
    }
}

TEST(SerialRead, NumbersKeepTheirValuesThroughWriteAndRead) {
    TypedDocument<Numbers> doc("Numbers", 0);
    // The written version is 0, which the reading document below, constructed with 0, accepts.
    doc.SetVersion(0);
    Numbers* n = doc.SetRoot(std::make_unique<Numbers>());
    n->b = true;
    n->i = -2147483647 - 1;
    n->l = -9223372036854775807LL - 1;
    n->u = 4294967295U;
    n->ul = 18446744073709551615ULL;
    n->f = 0.1f;
    // A JSON NaN number would be rejected on read, so this round trip passes only if the writer
    // emits NaN in a readable form. isnan is used because NaN never compares equal to itself.
    n->d = std::numeric_limits<double>::quiet_NaN();
    n->s = "caf\xc3\xa9 \"quoted\"";
    Json::Value out;
    ASSERT_EQ(doc.Write(out), ErrorCode::NoError);

    TypedDocument<Numbers> back("Numbers", 0);
    // Going through printed text, not the Json::Value itself, exercises both printing and strict
    // parsing of the written numbers.
    ASSERT_EQ(back.Read(ParseOrFail(PrintJsonCompact(out))), ErrorCode::NoError);
    const Numbers& r = *back.GetRoot();
    EXPECT_TRUE(r.b);
    EXPECT_EQ(r.i, n->i);
    EXPECT_EQ(r.l, n->l);
    EXPECT_EQ(r.u, n->u);
    EXPECT_EQ(r.ul, n->ul);
    // Exact equality for 0.1f needs enough digits in the written number to restore the same float.
    EXPECT_EQ(r.f, 0.1f);
    EXPECT_TRUE(std::isnan(r.d));
    EXPECT_EQ(r.s, n->s);
}

TEST(SerialRead, HeaderAloneCanBeReadFirst) {
    DocumentHeader header;
    // ReadHeader fills doctype and version without a typed document, so the document type can be
    // chosen from them.
    EXPECT_EQ(ReadHeader(ParseOrFail(kSampleText), header), ErrorCode::NoError);
    EXPECT_EQ(header.doctype, "Catalog");
    EXPECT_EQ(header.version, 1);
    // A whole-valued double version is accepted. An empty objects list with an unmatched root is
    // no error here, unlike a full Read.
    EXPECT_EQ(ReadHeader(ParseOrFail(R"({"doctype":"C","version":1.0,"root":"r","objects":[]})"), header), ErrorCode::NoError);
    EXPECT_EQ(header.version, 1);
    EXPECT_EQ(ReadHeader(ParseOrFail("[]"), header), ErrorCode::InvalidDocument);
}

}  // namespace
}  // namespace talvo::serial::testing
