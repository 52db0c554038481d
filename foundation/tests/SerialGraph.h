#pragma once
// A sample graph of the test types, and helpers shared by the object-graph tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <json/value.h>

#include "foundation/serial/JsonText.h"
#include "foundation/tests/SerialTestTypes.h"

namespace talvo::serial::testing {

// A catalog at version 1 whose "primary" and "secondary" both name the first asset; its items
// are the second asset and then the first; both assets refer back to the catalog.
struct SampleGraph {
    CatalogDocument doc{"Catalog", kCatalogVersion};
    Catalog* catalog = nullptr;
    Asset* first = nullptr;
    Asset* second = nullptr;

    SampleGraph() {
        doc.SetVersion(1);
        catalog = doc.SetRoot(std::make_unique<Catalog>());
        first = doc.Adopt(std::make_unique<Asset>());
        second = doc.Adopt(std::make_unique<Asset>());
        catalog->title = "Trip";
        catalog->note = "n";
        catalog->primary = first;
        catalog->secondary = first;
        catalog->items = {second, first};
        first->name = "map";
        first->status = Status::Processing;
        first->progress = 0.5f;
        first->info.Set(ImageInfo{640, 480, {{"http://x/a.png", "a.png"}}});
        first->owner = catalog;
        second->name = "song";
        second->progress = 1;
        second->info.Set(ImageInfo{1, 2, {}});
        second->owner = catalog;
    }
};

// The sample graph as written.
inline constexpr const char* kSampleText =
    R"({"doctype":"Catalog","objects":[)"
    R"({"fields":{"items":["ref_2","ref_1"],"note":"n","primary":"ref_1","secondary":"ref_1","title":"Trip"},)"
    R"("id":"ref_0","type":"Catalog"},)"
    R"({"fields":{"info":{"type":"ImageInfo","value":{"files":[{"path":"a.png","url":"http://x/a.png"}],)"
    R"("height":480,"width":640}},"name":"map","owner":"ref_0","progress":0.5,"status":"processing"},)"
    R"("id":"ref_1","type":"Asset"},)"
    R"({"fields":{"info":{"type":"ImageInfo","value":{"files":[],"height":2,"width":1}},)"
    R"("name":"song","owner":"ref_0","progress":1.0,"status":"ready"},"id":"ref_2","type":"Asset"}],)"
    R"("root":"ref_0","version":1})";

inline Json::Value ParseOrFail(const std::string& text) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(ParseJsonStrict(text, value, error)) << error << " in " << text;
    return value;
}

// The expected log line of a failed document operation.
inline std::string ReportLine(const char* doctype, ErrorCode code, const std::string& detail) {
    std::string line = std::string("serial::Document(") + doctype + "): " + ErrorCodeName(code);
    if (!detail.empty()) {
        line += ": " + detail;
    }
    return line;
}

}  // namespace talvo::serial::testing
