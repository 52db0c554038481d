/*
 * Checks the storage model that turns asset descriptions and request result lists into JSON
 * documents and back. Each success test compares the exact written text, reads it back and
 * inspects the fields. Each failure test also checks that the output is left unchanged. Error logs
 * are collected by a LogCapture and compared in order with ExpectLines. The Zeb and OtherInfo
 * helpers and the kZebText constant supply inputs and expected text shared across the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "mam/info/StorageModel.h"
#include "mam/registry/SQLiteAssetRegistry.h"

namespace talvo::mam {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::ExpectLines;

// Gives one file entry per url, with path "m/<index>.zeb" and the same local path. For example,
// {"u0","u1"} yields m/0.zeb and m/1.zeb.
std::unique_ptr<ZEBAssetInfo> Zeb(int32_t width, int32_t height, std::vector<std::string> urls) {
    auto info = std::make_unique<ZEBAssetInfo>();
    info->width = width;
    info->height = height;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        info->fileInfoList.push_back({.url = urls[i], .localPath = Path(Root::Default, "x"), .path = "m/" + std::to_string(i) + ".zeb"});
    }
    return info;
}

// Carries an asset type value (5) that the storage model has no name for. It drives the
// unknown-kind failures, and its Clone lets result copies hold it.
class OtherInfo final : public AssetInfo {
public:
    OtherInfo() : AssetInfo(static_cast<AssetType>(5)) {}
    std::unique_ptr<AssetInfo> Clone() const override { return std::make_unique<OtherInfo>(); }
};

// The exact text written for Zeb(640, 480, {"u0","u1"}). Keys appear in alphabetical order, no
// local path is written, and the text ends with a newline.
const char* const kZebText =
    R"({"doctype":"Mam","objects":[{"fields":{"assetInfo":{"type":"ZEBAssetInfo","value":{"fileInfoList":[)"
    R"({"path":"m/0.zeb","url":"u0"},{"path":"m/1.zeb","url":"u1"}],"height":480,"width":640}}},"id":"ref_0",)"
    R"("type":"RefAssetInfo"}],"root":"ref_0","version":1})"
    "\n";

TEST(StorageModel, DescriptionWritesByteForByteAndReadsBack) {
    std::string text;
    ASSERT_TRUE(SerializeToString(*Zeb(640, 480, {"u0", "u1"}), text));
    EXPECT_EQ(text, kZebText);

    std::unique_ptr<AssetInfo> back;
    ASSERT_TRUE(DeserializeFromString(text, back));
    ASSERT_EQ(back->type, AssetType::ZEB);
    const auto& zeb = static_cast<const ZEBAssetInfo&>(*back);
    EXPECT_EQ(zeb.width, 640);
    EXPECT_EQ(zeb.height, 480);
    ASSERT_EQ(zeb.fileInfoList.size(), 2u);
    EXPECT_EQ(zeb.fileInfoList[1].url, "u1");
    EXPECT_EQ(zeb.fileInfoList[1].path, "m/1.zeb");
    // The local path is not stored, so it reads back as the bare default root rather than the "x"
    // path the helper set.
    EXPECT_EQ(zeb.fileInfoList[1].localPath, Path(Root::Default));

    // An empty file list is written as [] and reads back as an empty list, not as a missing field.
    ASSERT_TRUE(SerializeToString(*Zeb(1, 2, {}), text));
    EXPECT_NE(text.find(R"("fileInfoList":[])"), std::string::npos);
    ASSERT_TRUE(DeserializeFromString(text, back));
    EXPECT_TRUE(static_cast<const ZEBAssetInfo&>(*back).fileInfoList.empty());
}

TEST(StorageModel, UnknownKindIsNotWritten) {
    LogCapture capture;
    std::string text = "unchanged";
    EXPECT_FALSE(SerializeToString(OtherInfo(), text));
    // A failed write leaves the caller's string as it was.
    EXPECT_EQ(text, "unchanged");
    ExpectLines(capture.Messages(LogLevel::Error),
                {"AssetInfoToStorageModel: Unknown asset type in in-memory model.", "serial::Document(Mam): EmptyVariant*",
                 "SerializeToString: could not serialize AssetInfo"});
    std::string name;
    // Type value 1 has no stored name. The ZEB type's name is the same "type" string the documents
    // use.
    EXPECT_FALSE(SerializeToString(static_cast<AssetType>(1), name));
    ASSERT_TRUE(SerializeToString(AssetType::ZEB, name));
    EXPECT_EQ(name, "ZEBAssetInfo");
}

struct RefusedText {
    std::string text;
    std::vector<std::string> lines;
};

TEST(StorageModel, RefusedDescriptions) {
    // Wraps a fields object into a one-object Mam document rooted at ref_0; the zeb helper then
    // fills in a ZEBAssetInfo value.
    auto mam = [](const std::string& fields) {
        return R"({"doctype":"Mam","objects":[{"fields":)" + fields + R"(,"id":"ref_0","type":"RefAssetInfo"}],"root":"ref_0","version":1})";
    };
    auto zeb = [&](const std::string& value) { return mam(R"({"assetInfo":{"type":"ZEBAssetInfo","value":)" + value + "}}"); };
    // The cases cover text that is not a JSON object and a missing root. Both "[]" and a document
    // without "root" report version 0, even when "version" is 1. Further cases cover a wrong
    // version or doctype, a missing, extra or ill-typed field, the wrong variant type, a null
    // assetInfo, and a result-list type that Mam documents do not register.
    const RefusedText cases[] = {
        {"not json", {"DeserializeFromString: failed to parse AssetInfo from JSON"}},
        {"42", {"DeserializeFromString: failed to parse AssetInfo from JSON"}},
        {R"("text")", {"DeserializeFromString: failed to parse AssetInfo from JSON"}},
        {"[]", {"DeserializeFromString: unsupported schema version: 0"}},
        {R"({"doctype":"Mam","objects":[],"version":1})", {"DeserializeFromString: unsupported schema version: 0"}},
        {R"({"doctype":"Mam","objects":[],"root":"ref_0","version":2})", {"DeserializeFromString: unsupported schema version: 2"}},
        {R"({"doctype":"MamRequests","objects":[],"root":"ref_0","version":1})",
         {"serial::Document(Mam): UnexpectedDocType: MamRequests: expected Mam",
          "DeserializeFromString: error deserializing AssetInfo: UnexpectedDocType"}},
        {zeb(R"({"fileInfoList":[{"path":"p"}],"height":1,"width":1})"),
         {"serial::Document(Mam): MissingObjectField: {ref_0:RefAssetInfo}.assetInfo.fileInfoList[0].url",
          "DeserializeFromString: error deserializing AssetInfo: MissingObjectField"}},
        {zeb(R"({"fileInfoList":[{"path":"p","url":"u","x":1}],"height":1,"width":1})"),
         {"serial::Document(Mam): UnexpectedObjectField*", "DeserializeFromString: error deserializing AssetInfo: UnexpectedObjectField"}},
        {zeb(R"({"fileInfoList":[],"height":1.5,"width":1})"),
         {"serial::Document(Mam): InvalidObjectField: {ref_0:RefAssetInfo}.assetInfo.height: expected int",
          "DeserializeFromString: error deserializing AssetInfo: InvalidObjectField"}},
        {zeb(R"({"fileInfoList":[],"height":1,"width":1,"extra":0})"),
         {"serial::Document(Mam): UnexpectedObjectField*", "DeserializeFromString: error deserializing AssetInfo: UnexpectedObjectField"}},
        {mam(R"({"assetInfo":{"type":"RefAssetInfo","value":{}}})"),
         {"serial::Document(Mam): InvalidVariantType*", "DeserializeFromString: error deserializing AssetInfo: InvalidVariantType"}},
        {mam(R"({"assetInfo":null})"),
         {"serial::Document(Mam): InvalidObjectField*", "DeserializeFromString: error deserializing AssetInfo: InvalidObjectField"}},
        {mam(R"({"assetInfo":{"type":"ZEBAssetInfo","value":{"fileInfoList":[],"height":1,"width":1},"more":1}})"),
         {"serial::Document(Mam): UnexpectedObjectField*", "DeserializeFromString: error deserializing AssetInfo: UnexpectedObjectField"}},
        {R"({"doctype":"Mam","objects":[{"fields":{"results":[]},"id":"ref_0","type":"AssetInfoRequestResultList"}],"root":"ref_0","version":1})",
         {"serial::Document(Mam): UnregisteredType: AssetInfoRequestResultList",
          "DeserializeFromString: error deserializing AssetInfo: UnregisteredType"}},
    };
    for (const RefusedText& refused : cases) {
        LogCapture capture;
        // The output starts with an object of its own. Comparing pointers afterwards shows that a
        // refused text never replaces or resets it.
        std::unique_ptr<AssetInfo> out = std::make_unique<ZEBAssetInfo>();
        AssetInfo* before = out.get();
        EXPECT_FALSE(DeserializeFromString(refused.text, out)) << refused.text;
        EXPECT_EQ(out.get(), before);
        // Placed after the first check, so the trace labels only the log comparison; the first
        // check prints the text through <<.
        SCOPED_TRACE(refused.text);
        ExpectLines(capture.Messages(LogLevel::Error), refused.lines);
    }
}

TEST(StorageModel, ASecondUnnamedObjectIsIgnored) {
    std::string text = kZebText;
    const std::string extra =
        R"(,{"fields":{"assetInfo":{"type":"ZEBAssetInfo","value":{"fileInfoList":[],"height":9,"width":9}}},"id":"ref_1","type":"RefAssetInfo"}])";
    // Replaces the three characters "}]," with "}" plus the extra object plus ",". Because the
    // extra text starts with a comma and ends with "]", the array gains a second object, ref_1,
    // with width 9.
    text.replace(text.find("}],\"root\""), 3, "}" + extra + ",");
    std::unique_ptr<AssetInfo> out;
    ASSERT_TRUE(DeserializeFromString(text, out)) << text;
    // Only the root object is read, so the width stays 640, not 9.
    EXPECT_EQ(static_cast<const ZEBAssetInfo&>(*out).width, 640);
}

TEST(StorageModel, ResultLists) {
    std::vector<AssetInfoRequestResult> results;
    results.emplace_back("a", AssetStatus::ready, 1.0f, Zeb(2, 3, {"u"}));
    // A NaN progress is written as the string "nan" and a missing asset as null; both survive the
    // read back below.
    results.emplace_back("b", AssetStatus::processing, std::nanf(""), nullptr);
    std::string text;
    ASSERT_TRUE(SerializeToString(results, text));
    EXPECT_EQ(text,
              R"({"doctype":"MamRequests","objects":[{"fields":{"results":[{"assetInfo":{"type":"ZEBAssetInfo","value":)"
              R"({"fileInfoList":[{"path":"m/0.zeb","url":"u"}],"height":3,"width":2}},"maid":"a","progress":1.0,"status":"ready"},)"
              R"({"assetInfo":null,"maid":"b","progress":"nan","status":"processing"}]},"id":"ref_0","type":"AssetInfoRequestResultList"}],)"
              R"("root":"ref_0","version":1})"
              "\n");
    std::vector<AssetInfoRequestResult> back;
    ASSERT_TRUE(DeserializeFromString(text, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].maid, "a");
    EXPECT_EQ(back[0].status, AssetStatus::ready);
    ASSERT_NE(back[0].assetInfo, nullptr);
    EXPECT_EQ(static_cast<const ZEBAssetInfo&>(*back[0].assetInfo).height, 3);
    EXPECT_EQ(back[1].status, AssetStatus::processing);
    EXPECT_TRUE(std::isnan(back[1].progress));
    EXPECT_EQ(back[1].assetInfo, nullptr);

    // An empty list still writes a "results" array and reads back as an empty list.
    EXPECT_EQ(AssetInfoRequestResultsFromString(AssetInfoRequestResultsToString({})).size(), 0u);
    EXPECT_NE(AssetInfoRequestResultsToString({}).find(R"("results":[])"), std::string::npos);
}

TEST(StorageModel, ResultListFailures) {
    LogCapture capture;
    std::vector<AssetInfoRequestResult> results;
    // An unhandled status value is logged but does not fail the write; it is stored as "ready".
    results.emplace_back("a", static_cast<AssetStatus>(7), 0.0f, nullptr);
    std::string text;
    ASSERT_TRUE(SerializeToString(results, text));
    EXPECT_NE(text.find(R"("status":"ready")"), std::string::npos);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "AssetStatusToStorageModel: AssetStatus not handled"));

    capture.Clear();
    // One asset of an unknown kind fails the whole list, and the string form then returns "" after
    // three error lines.
    results.emplace_back("b", AssetStatus::ready, 0.0f, std::make_unique<OtherInfo>());
    EXPECT_EQ(AssetInfoRequestResultsToString(results), "");
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "EmptyVariant"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "SerializeToString: could not serialize AssetInfoRequestResults"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "AssetInfoRequestResultsToString: could not serialize"));

    capture.Clear();
    const std::string badStatus =
        R"({"doctype":"MamRequests","objects":[{"fields":{"results":[{"assetInfo":null,"maid":"a","progress":1,"status":"done"}]},)"
        R"("id":"ref_0","type":"AssetInfoRequestResultList"}],"root":"ref_0","version":1})";
    // An unknown status name refuses the whole document, and the string form returns an empty list
    // rather than a partial one.
    EXPECT_TRUE(AssetInfoRequestResultsFromString(badStatus).empty());
    ExpectLines(capture.Messages(LogLevel::Error),
                {"serial::Document(MamRequests): InvalidEnumValue: {ref_0:AssetInfoRequestResultList}.results[0].status",
                 "DeserializeFromString: error deserializing AssetInfoRequestResults: InvalidEnumValue",
                 "AssetInfoRequestResultsFromString: could not deserialize"});
}

TEST(AssetInfo, CopiesAreDeep) {
    // Only the error statuses count as errors; ready and processing do not.
    EXPECT_FALSE(IsErrorStatus(AssetStatus::ready));
    EXPECT_FALSE(IsErrorStatus(AssetStatus::processing));
    EXPECT_TRUE(IsErrorStatus(AssetStatus::errorAssetNotFound));
    EXPECT_TRUE(IsErrorStatus(AssetStatus::errorNetworkCommunicationFailure));

    AssetInfoRequestResult original("m", AssetStatus::ready, 0.5f, Zeb(640, 480, {"u"}));
    // Copying a result clones its asset, so a change to the copy's url leaves the original's
    // untouched.
    AssetInfoRequestResult copy = original;
    ASSERT_NE(copy.assetInfo, nullptr);
    EXPECT_NE(copy.assetInfo.get(), original.assetInfo.get());
    static_cast<ZEBAssetInfo&>(*copy.assetInfo).fileInfoList[0].url = "changed";
    EXPECT_EQ(static_cast<ZEBAssetInfo&>(*original.assetInfo).fileInfoList[0].url, "u");
    // Copying a default result keeps its asset null instead of cloning.
    EXPECT_EQ(AssetInfoRequestResult(AssetInfoRequestResult()).assetInfo, nullptr);

    float width = -1, height = -1;
    EXPECT_TRUE(GetDimensions(*original.assetInfo, width, height));
    EXPECT_EQ(width, 640.0f);
    EXPECT_EQ(height, 480.0f);
    width = -1;
    // Only the ZEB kind has dimensions. For other kinds the call fails and leaves the outputs as
    // they were, here -1.
    EXPECT_FALSE(GetDimensions(OtherInfo(), width, height));
    EXPECT_EQ(width, -1.0f);

    // A default result counts as a network failure with zero progress, so an unfilled result reads
    // as an error.
    const AssetInfoRequestResult defaults;
    EXPECT_EQ(defaults.status, AssetStatus::errorNetworkCommunicationFailure);
    EXPECT_EQ(defaults.progress, 0.0f);
}

}  // namespace
}  // namespace talvo::mam
