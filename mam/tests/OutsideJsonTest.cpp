// The readers of outside JSON (service replies, stored registry rows) meet the JSON parser
// conformance cases nobody here wrote: none is a usable answer or document, and every one ends
// in a clean failure with one result per asked id.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/OutsideTestData.h"
#include "mam/info/StorageModel.h"
#include "mam/service/MasClient.h"
#include "viewer/assets/http/HTTPHelpers.h"

namespace talvo::mam {
namespace {

TEST(OutsideJson, ConformanceCasesFailCleanly) {
    const std::filesystem::path folder = talvo::test::OutsideTestData("json-parsing");
    TALVO_REQUIRE_OUTSIDE_DATA(folder);
    const std::vector<std::string> maids = {"a", "b"};
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        log::LogCapture capture;

        std::unique_ptr<AssetInfo> info;
        EXPECT_FALSE(DeserializeFromString(text, info));
        std::vector<AssetInfoRequestResult> list;
        EXPECT_FALSE(DeserializeFromString(text, list));

        int calls = 0;
        viewer::JSONResponseCallback adapter([&](unsigned, HTTPResponseCode, Json::Value& document, bool parsed) {
            ++calls;
            if (!parsed) return;
            const std::vector<AssetInfoRequestResult> results = MasClient::ParseMasResponse(maids, document);
            ASSERT_EQ(results.size(), maids.size());
            for (const AssetInfoRequestResult& result : results) EXPECT_TRUE(IsErrorStatus(result.status));
        });
        adapter(1, HTTPResponse{std::vector<uint8_t>(text.begin(), text.end()), HTTPResponseCode::Ok});
        EXPECT_EQ(calls, 1);
    }
    EXPECT_GT(files, 100);
}

}  // namespace
}  // namespace talvo::mam
