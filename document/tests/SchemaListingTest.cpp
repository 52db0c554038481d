// The compiled tables against the expected listing of the schema (tests/data/schema-listing.txt),
// which the document_schema_listing test holds the generator's own listing to: every enum's
// values, every sum's tags, every variant's kind and version, every table's slots, names,
// versions and required flags, and its copy in name order.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "document/generated/Model.h"

namespace talvo::tinyzdom2 {
namespace {

using Rows = std::vector<std::string>;

// One declaration of the listing: its head line and its rows, each row cut to what the compiled
// tables know (a field row loses its flags other than "required" and its type).
struct Entry {
    std::string head;
    Rows rows;
};

std::string CompiledPart(const std::string& row) {
    std::string cut = row.substr(0, row.find(" : "));
    if (const std::size_t at = cut.find(" nonempty"); at != std::string::npos) {
        cut.erase(at, std::string(" nonempty").size());
    }
    return cut;
}

// A compiled table as listing rows: "<slot> <name> v<version>[ required]".
Rows TableRows(const std::vector<FieldInfo>& table, const std::string& owner) {
    Rows rows;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].index, static_cast<int32_t>(i)) << owner << " " << table[i].name;
        rows.push_back(std::to_string(i) + " " + table[i].name + " v" + std::to_string(table[i].version) +
                       (table[i].required ? " required" : ""));
    }
    return rows;
}

std::map<std::string, Entry> ReadListing(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, Entry> entries;
    Entry* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.rfind("area ", 0) == 0) {
            continue;
        }
        if (line[0] == ' ') {
            EXPECT_NE(current, nullptr) << line;
            if (current != nullptr) {
                current->rows.push_back(CompiledPart(line.substr(2)));
            }
            continue;
        }
        std::istringstream words(line);
        std::string kind;
        std::string name;
        words >> kind >> name;
        current = &entries[name];
        current->head = line;
    }
    return entries;
}

class SchemaListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        listing_ = ReadListing(TALVO_SOURCE_DIR "/document/tests/data/schema-listing.txt");
        ASSERT_FALSE(listing_.empty());
    }

    // The listing's entry for `name`, whose head begins with `head` (followed by its end or a space).
    const Entry* Find(const std::string& name, const std::string& head) {
        seen_.insert(name);
        const auto found = listing_.find(name);
        if (found == listing_.end()) {
            ADD_FAILURE() << name << " is missing from the listing";
            return nullptr;
        }
        const std::string& line = found->second.head;
        EXPECT_TRUE(line == head || line.rfind(head + " ", 0) == 0) << "compiled: " << head << "\nlisted:   " << line;
        return &found->second;
    }

    template <class T>
    void ExpectTable(const std::string& name, const std::string& head) {
        if (const Entry* entry = Find(name, head)) {
            EXPECT_EQ(TableRows(T::Fields(), name), entry->rows) << head;
        }
        ExpectSortedCopy<T>(name);
    }

    // FieldsByName: the same entries in name order, each keeping its table slot.
    template <class T>
    static void ExpectSortedCopy(const std::string& name) {
        const std::vector<FieldInfo>& byName = T::FieldsByName();
        ASSERT_EQ(byName.size(), T::Fields().size()) << name;
        for (std::size_t i = 1; i < byName.size(); ++i) {
            EXPECT_LT(std::string(byName[i - 1].name), std::string(byName[i].name)) << name;
        }
        for (const FieldInfo& entry : byName) {
            EXPECT_STREQ(T::Fields()[entry.index].name, entry.name) << name;
        }
    }

    template <class E>
    void ExpectEnum() {
        Rows rows;
        for (const EnumValueInfo& v : E::Values()) {
            rows.push_back(std::to_string(v.value) + " \"" + v.name + "\"" + (v.version ? " v1" : ""));
        }
        const std::string name = E::TypeName();
        if (const Entry* entry = Find(name, "enum " + name + " count " + std::to_string(E::kCount))) {
            EXPECT_EQ(rows, entry->rows) << name;
        }
    }

    // Tags in index order; every tag-table entry carries version 0, a variant's own version lives
    // in its class.
    template <class S>
    void ExpectSum() {
        std::string tags;
        for (const VariantTagInfo& t : S::Tags()) {
            EXPECT_EQ(t.version, 0) << t.tag;
            tags += std::string(" ") + t.tag;
        }
        const std::string name = S::TypeName();
        if (const Entry* entry = Find(name, "sum " + name)) {
            const std::string tail = " variants " + std::to_string(S::kVariantCount) + ":" + tags;
            EXPECT_TRUE(entry->head.size() >= tail.size() &&
                        entry->head.compare(entry->head.size() - tail.size(), tail.size(), tail) == 0)
                << "compiled: " << tail << "\nlisted:   " << entry->head;
        }
    }

    template <class V>
    void ExpectVariant(const std::string& name) {
        using S = typename V::SumType;
        std::string head = "variant " + name + " of " + S::TypeName();
        if constexpr (!std::is_base_of_v<BasicUnknownConstructor, V>) {
            head += std::string(" tag ") + V::Tag();
        }
        head += " kind " + std::to_string(V{}.GetKind()) + " v" + std::to_string(V::ConstructorVersion());
        EXPECT_EQ(V{}.GetKind(), V::kKind) << name;
        if (const Entry* entry = Find(name, head)) {
            EXPECT_EQ(TableRows(V::Fields(), name), entry->rows) << name;
        }
        ExpectSortedCopy<V>(name);
    }

    std::map<std::string, Entry> listing_;
    std::set<std::string> seen_;
};

TEST_F(SchemaListingTest, CompiledTablesMatchTheListing) {
#define TALVO_CHECK_ENUM(T) ExpectEnum<T>();
    TALVO_MODEL_ENUMS(TALVO_CHECK_ENUM)
#undef TALVO_CHECK_ENUM
#define TALVO_CHECK_MIXIN(T) ExpectTable<T>(#T, "mixin " #T);
    TALVO_MODEL_MIXINS(TALVO_CHECK_MIXIN)
#undef TALVO_CHECK_MIXIN
#define TALVO_CHECK_RECORD(T)          \
    ExpectTable<T>(#T, "record " #T); \
    EXPECT_STREQ(T::TypeName(), #T);
    TALVO_MODEL_RECORDS(TALVO_CHECK_RECORD)
#undef TALVO_CHECK_RECORD
#define TALVO_CHECK_SUM(T) ExpectSum<T>();
    TALVO_MODEL_SUMS(TALVO_CHECK_SUM)
#undef TALVO_CHECK_SUM
#define TALVO_CHECK_VARIANT(T) ExpectVariant<T>(#T);
    TALVO_MODEL_VARIANTS(TALVO_CHECK_VARIANT)
#undef TALVO_CHECK_VARIANT

    std::set<std::string> listed;
    for (const auto& [name, entry] : listing_) {
        listed.insert(name);
    }
    EXPECT_EQ(seen_, listed) << "the listing and the compiled model hold different types";
}

// A group appended with version 1 makes every entry a later one, except those fixed at 1 anyway,
// and continues the slots of the table it is appended to.
TEST_F(SchemaListingTest, GroupAppendedWithVersionOneMakesItsFieldsLater) {
    std::vector<FieldInfo> later;
    HasSound::AppendFields(later, 1);
    std::vector<FieldInfo> after;
    AppendFieldInfo(after, "first", false, 0, 0);
    HasMediaAssetId::AppendFields(after, 1);
    fontFace::AppendFields(after, 0);
    Rows rows;
    for (const auto* table : {&later, &after}) {
        for (std::size_t i = 0; i < table->size(); ++i) {
            const FieldInfo& entry = (*table)[i];
            EXPECT_EQ(entry.index, static_cast<int32_t>(i)) << entry.name;
            rows.push_back(std::string(entry.name) + (entry.required ? "*" : "") +
                           (entry.version ? "^" + std::to_string(entry.version) : ""));
        }
    }
    EXPECT_EQ(rows, (Rows{"assetSourceFilename^1", "offlineAssetId^1", "onlineAssetId^1", "onlineAssetUrl^1",
                          "audioType^1", "mediaLength^1", "first", "mediaAssetId*^1", "fontSrc*",
                          "fontSrcWithOrigin^1", "fontStyle", "fontWeight"}));
}

}  // namespace
}  // namespace talvo::tinyzdom2
