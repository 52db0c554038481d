/*
 * Checks a document's media against its bundle. A walker descends from the root record through
 * every field, record, optional, list and sum variant. At each value whose type derives from a
 * sound, image or SWF-drawing base, it works out where the viewer would look for the file. Each
 * path is checked once: an absent file, or an image or sound without an online URL, goes to the
 * missing or withoutUrl list in walk order. Video records are counted on the way, and the walker
 * writes straight into the caller's BundleMedia.
 */
#include "host/MissingMedia.h"

#include <filesystem>
#include <set>
#include <type_traits>

#include "document/tinyzdom2/FieldInfo.h"
#include "document/tinyzdom2/Kinds.h"
#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/scene/Components.h"

namespace talvo::host {

namespace {

namespace tz = tinyzdom2;

// Walks every record and variant of the document and notes each media reference of a kind the
// viewer looks for in the bundle.
class MediaWalker {
public:
    MediaWalker(const std::string& bundle, BundleMedia& media)
        : bundle_(bundle), paths_(Path(Root::None, bundle), Path(Root::None, bundle)), media_(media) {}

    template <class T>
    void Walk(const T& value) {
        Note(value);
        // Note runs before the fields are visited, so a reference is recorded ahead of any nested
        // inside it; each field reaches the Value overload chosen by its kind tag.
        T::VisitFields([this](const tz::FieldInfo&, auto kind, auto field) { Value(kind, field.value); }, value);
    }

    // The visit of a sum's variant.
    template <class V>
    void operator()(const V& variant) {
        Walk(variant);
    }

private:
    template <class T>
    void Note(const T& value) {
        // The branches are tried in order, so a type with a sound is checked only as a sound, even
        // if it is also an image.
        if constexpr (std::is_base_of_v<tz::HasSound, T>) {
            const viewer::MediaAsset asset = viewer::MediaAssetFromDocument(value);
            const std::string audioType = value.GetAudioType() ? *value.GetAudioType() : std::string();
            Check("sound", asset, paths_.GetSoundPath(asset, audioType), Asked::WithUrlOnly);
        } else if constexpr (std::is_base_of_v<tz::MediaAsset, T> && std::is_base_of_v<tz::Image, T>) {
            const viewer::MediaAsset asset = viewer::MediaAssetFromDocument(value);
            Check("image", asset, paths_.GetImagePath(asset), Asked::WithUrlOnly);
        } else if constexpr (std::is_base_of_v<tz::MediaAsset, T> && std::is_base_of_v<tz::SwfGraphics, T>) {
            const viewer::MediaAsset asset = viewer::MediaAssetFromDocument(value);
            Check("SWF drawing", asset, paths_.GetSwfSymbolPath(asset), Asked::Always);
        }
        if constexpr (std::is_same_v<T, tz::ZVideo>) ++media_.videos;
    }

    // Images and sounds are asked for only with an online address; drawings with or without one.
    enum class Asked : int32_t { Always = 0, WithUrlOnly = 1 };

    void Check(const char* kind, const viewer::MediaAsset& asset, const Path& path, Asked asked) {
        // A reference with nothing in it names no file.
        if (asset.IsEmpty() || path.GetString().empty()) return;
        // The path is marked seen before the file is looked at, so a file shared by several
        // references is listed only at its first meeting.
        if (!seen_.insert(path.GetString()).second) return;
        std::error_code error;
        // With the error_code overload a failed lookup does not throw and counts as no file.
        const bool there = std::filesystem::is_regular_file(path.GetString(), error);
        const bool unasked = asked == Asked::WithUrlOnly && asset.GetOnlineAssetUrl().empty();
        // An image that is present but has no URL still goes on, to withoutUrl with fileThere
        // true.
        if (there && !unasked) return;
        std::string name = asset.GetSourceFilename();
        if (name.empty()) name = !asset.GetOnlineAssetId().empty() ? asset.GetOnlineAssetId() : asset.GetOfflineAssetId();
        // lexically_relative compares text only: bundle "/b" and path "/b/images/x.jpg" give
        // "images/x.jpg".
        const std::string expected =
            std::filesystem::path(path.GetString()).lexically_relative(bundle_).generic_string();
        (unasked ? media_.withoutUrl : media_.missing).push_back({kind, name, expected, there});
    }

    template <tz::PrimitiveKind K, class V>
    void Value(tz::kind::Primitive<K>, const V&) {}
    template <class E>
    void Value(tz::kind::Enum<E>, const E&) {}
    template <class R>
    void Value(tz::kind::Record<R>, const R& record) {
        Walk(record);
    }
    template <class S>
    void Value(tz::kind::Sum<S>, const tz::UniquePtr<S>& sum) {
        if (!sum) return;
        // The visitor hands the concrete variant to operator(), which walks it like a record.
        typename S::template VoidConstSumVisitor<MediaWalker> visitor(*this);
        sum->AcceptConst(visitor);
    }
    template <class K, class V>
    void Value(tz::kind::Optional<K>, const tz::Maybe<V>& maybe) {
        if (maybe) Value(K{}, *maybe);
    }
    template <class K, class V>
    void Value(tz::kind::List<K>, const std::vector<V>& list) {
        for (const V& item : list) Value(K{}, item);
    }

    const std::string& bundle_;
    viewer::AssetPathGenerator paths_;
    BundleMedia& media_;
    std::set<std::string> seen_;
};

}  // namespace

BundleMedia SurveyBundleMedia(const viewer::Document& document, const std::string& bundle) {
    BundleMedia media;
    MediaWalker walker(bundle, media);
    walker.Walk(document.GetRoot());
    return media;
}

}  // namespace talvo::host
