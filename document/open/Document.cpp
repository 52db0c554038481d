/*
 * Opens presentation XML into a Document, writes it back, and answers read-only questions about
 * the root. OpenFromFile checks the file size against the size limit, reads the bytes and hands
 * them to OpenFromXml. OpenFromXml checks the limit again and parses into a fresh root; only after
 * that succeeds does it move a new Document into out, so a failure leaves out untouched. Serialize
 * writes the text, reads it back and compares the result with the root before it touches the file.
 * The size limit is one atomic value shared by every Document, and the queries walk the root's
 * path steps, actions, font families and canvas objects.
 */
#include "document/open/Document.h"

#include <atomic>
#include <limits>
#include <utility>

#include "document/media/FontFlags.h"
#include "document/open/FontFile.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/Document.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"

namespace talvo::viewer {

using namespace tinyzdom2;

namespace {

// Only kBold and kItalic count, so every other weight or style value, known or not, becomes
// kNormal.
FontFaceId MakeFontFaceId(const std::string& family, const FontWeight& weight, const FontStyle& style) {
    return FontFaceId{family, IsBold(weight) ? FontFaceId::kBold : FontFaceId::kNormal,
                      IsItalic(style) ? FontFaceId::kItalic : FontFaceId::kNormal};
}

// Takes the media asset id of every animated image and nothing of the other kinds.
class AnimatedImageIds {
public:
    // The vector is held by reference and must outlive the policy; CollectMAIDs keeps both in one
    // scope.
    explicit AnimatedImageIds(std::vector<std::string>& ids) : ids_(ids) {}

    void operator()(const ZAnimatedImage& image) { ids_.push_back(image.GetMediaAssetId()); }
    // Every other visited type matches this template and is ignored; for ZAnimatedImage the
    // non-template overload wins the tie.
    template <class V>
    void operator()(const V&) {}

private:
    std::vector<std::string>& ids_;
};

// A function-local static is set up on first use whatever the static initialization order, and
// being atomic lets threads set and read the limit without a data race.
std::atomic<int64_t>& MaxDocumentBytes() {
    static std::atomic<int64_t> bytes{Document::kDefaultMaxDocumentBytes};
    return bytes;
}

}  // namespace

// Affects only later opens. With 0, only empty text passes the XML check; a negative limit refuses
// every text.
void Document::SetMaxDocumentBytes(int64_t bytes) {
    MaxDocumentBytes() = bytes;
}

int64_t Document::GetMaxDocumentBytes() {
    return MaxDocumentBytes();
}

// A value outside the four enumerators leaves the switch and prints as its number, e.g.
// OpenResult(7).
std::ostream& operator<<(std::ostream& out, OpenResult result) {
    switch (result) {
        case OpenResult::Opened:
            return out << "Opened";
        case OpenResult::OpenedWithUnknownItems:
            return out << "OpenedWithUnknownItems";
        case OpenResult::NotOpened:
            return out << "NotOpened";
        case OpenResult::Unreadable:
            return out << "Unreadable";
    }
    return out << "OpenResult(" << static_cast<int32_t>(result) << ")";
}

// The empty root keeps GetRoot and the queries usable on an unloaded document; the style sheet
// stays default-built.
Document::Document() : root_(std::make_unique<talvo>()) {}

// Members initialize in declaration order, so root_ already holds the moved root when the sheet is
// built from it; the root is on the heap, so moving the Document later leaves the sheet's targets
// in place.
Document::Document(talvo root)
    : loaded_(true),
      root_(std::make_unique<talvo>(std::move(root))),
      styleSheet_(StyleSheet::Build(root_->GetDocumentStyle())) {}

OpenResult Document::OpenFromXml(const std::string& xml, Document* out) {
    if (out == nullptr) {
        log::Error("Document::OpenFromXml: no document to open into");
        return NotOpened;
    }
    // Checked before parsing so oversized text costs no parse memory; the cast makes the
    // comparison signed, like the limit.
    if (static_cast<int64_t>(xml.size()) > GetMaxDocumentBytes()) {
        log::Error("Talvo open failed: the document is too large (%s bytes, the limit is %s)", xml.size(),
                   GetMaxDocumentBytes());
        return NotOpened;
    }
    // Parsed into a local root so that out is untouched if parsing fails.
    talvo root;
    const DeserializeResult result = xml::ReadDocumentFromString(xml, root);
    if (result.Failed()) {
        log::Error("Talvo open failed: XML could not be loaded by ZDOM: %s", result.Message());
        return NotOpened;
    }
    *out = Document(std::move(root));
    // Unknown items still count as an open: out already holds the new document when this is
    // returned.
    if (result.HasUnknownItems()) {
        log::Warn("Talvo open failed: unknown element found: %s", result.Message());
        return OpenedWithUnknownItems;
    }
    return Opened;
}

OpenResult Document::OpenFromFile(const Path& path, Document* out) {
    // Checking the size first means a file over the limit is never read; OpenFromXml checks the
    // text length again.
    const int64_t fileSize = FileSystem::Get().GetFileSize(path);
    if (fileSize > GetMaxDocumentBytes()) {
        log::Error("Talvo open failed: document %s is too large (%s bytes, the limit is %s)", path, fileSize,
                   GetMaxDocumentBytes());
        return Unreadable;
    }
    // ReadFile reports the byte count through size, and exactly that many bytes are copied into
    // the text that is parsed.
    int32_t size = 0;
    const std::unique_ptr<uint8_t[]> data = FileSystem::Get().ReadFile(path, size);
    if (!data) {
        log::Error("Talvo open failed: could not open document %s", path);
        return Unreadable;
    }
    return OpenFromXml(std::string(reinterpret_cast<const char*>(data.get()), static_cast<std::size_t>(size)), out);
}

std::string Document::ToXml() const {
    std::string text;
    // The writer has logged each problem; callers that must know use Serialize.
    if (!xml::WriteDocumentToString(*root_, text)) log::Warn("Document::ToXml: the text is incomplete");
    return text;
}

// Four checks come before the write: the writer succeeded, the text reads back without failure,
// the result deep-equals the root, and the length fits int32_t. Only then is the file touched.
bool Document::Serialize(const Path& path) const {
    std::string text;
    if (!xml::WriteDocumentToString(*root_, text)) {
        log::Error("Document::Serialize: the document cannot be written faithfully; %s is left as it was", path);
        return false;
    }
    // Whatever the writer missed shows when the text is read again: it must give the same document.
    talvo reread;
    const DeserializeResult result = xml::ReadDocumentFromString(text, reread);
    // The comparison is skipped when the read failed, leaving difference empty; the failure is
    // caught by the test that follows.
    const std::string difference = result.Failed() ? std::string() : DeepComparer::FirstDifference(*root_, reread);
    if (result.Failed() || !difference.empty()) {
        log::Error("Document::Serialize: the written text does not read back (%s); %s is left as it was",
                   result.Failed() ? result.Message() : "differs at " + difference, path);
        return false;
    }
    // WriteFile takes an int32_t length, so longer text is refused here rather than passed through
    // a narrowing cast.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        log::Error("Document::Serialize: document too large to write (%s bytes)", text.size());
        return false;
    }
    const int32_t written = FileSystem::Get().WriteFile(path, text.data(), static_cast<int32_t>(text.size()));
    // Any count other than the full length fails, whether it is a short write or some other value
    // the file system returns.
    if (written != static_cast<int32_t>(text.size())) {
        log::Error("Document::Serialize: serialization failed (%s)", written);
        return false;
    }
    return true;
}

int Document::GetAspectRatio() const {
    switch (root_->GetAspectRatio().GetValue()) {
        case AspectRatio::k16_9:
            return 2;
        case AspectRatio::k4_3:
            return 1;
        default:
            return 0;
    }
}

// The pointers point into the root, so they are valid only while the root is unchanged and the
// Document lives. Null steps and null actions are skipped.
std::vector<const HasSound*> Document::CollectSounds() const {
    std::vector<const HasSound*> sounds;
    if (const Maybe<sound>& background = root_->GetBackgroundSound()) {
        sounds.push_back(&*background);
    }
    for (const UniquePtr<PathStep>& step : root_->GetPath()) {
        if (step && step->GetSound()) {
            sounds.push_back(&*step->GetSound());
        }
    }
    // A second pass, so that every step's own sound comes before any path sound. Example: steps A
    // and B, each with a sound and path sounds, give background, A.sound, B.sound, then A's path
    // sounds and its actions' ones, then B's.
    for (const UniquePtr<PathStep>& step : root_->GetPath()) {
        if (!step) continue;
        for (const pathSound& stepSound : step->GetPathSounds()) {
            sounds.push_back(&stepSound);
        }
        for (const UniquePtr<PathAction>& action : step->GetActions()) {
            if (!action) continue;
            for (const pathSound& actionSound : action->GetPathSounds()) {
                sounds.push_back(&actionSound);
            }
        }
    }
    return sounds;
}

const HasSound* Document::GetBackgroundSound() const {
    const Maybe<sound>& background = root_->GetBackgroundSound();
    return background ? &*background : nullptr;
}

// The first match in path order wins, and a step's own token is checked before its actions'.
// Example: a token on action 2 of step 3 gives (3, 3). Null entries are skipped but keep their
// index, and a match on step 0 looks the same as no match.
PathPosition Document::GetStartPosition() const {
    const Maybe<pathStartPointToken>& start = root_->GetPathStartPointToken();
    if (!start) {
        return PathPosition{};
    }
    const std::string& token = start->GetId();
    const std::vector<UniquePtr<PathStep>>& steps = root_->GetPath();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i]) continue;
        if (steps[i]->GetStartPointToken() == token) {
            return PathPosition{static_cast<int32_t>(i), 0};
        }
        const std::vector<UniquePtr<PathAction>>& actions = steps[i]->GetActions();
        for (std::size_t j = 0; j < actions.size(); ++j) {
            if (actions[j] && actions[j]->GetStartPointToken() == token) {
                return PathPosition{static_cast<int32_t>(i), static_cast<int32_t>(j + 1)};
            }
        }
    }
    return PathPosition{};
}

// Without a face callback nothing is reported, not even font classes.
void Document::EnumerateFonts(const FontFaceCallback& onFontFace, const FontClassCallback& onFontClass) const {
    if (!onFontFace) {
        log::Error("Document::EnumerateFonts: no font face callback");
        return;
    }
    const documentStyle& style = root_->GetDocumentStyle();
    for (const fontFamily& family : style.GetFontFamilies()) {
        for (const fontFace& face : family.GetFontFaces()) {
            // The file name is a view into face, which lives in the root for the whole loop.
            const FontFaceSource faceSource = GetFontFaceSource(face);
            // A source with a zero byte or one that leaves the default root gives no file.
            const std::optional<Path> file = FontFileFromSource(faceSource.fileName);
            if (!file) {
                log::Warn("Document::EnumerateFonts: skipping font face of %s with unsafe source \"%s\"",
                          family.GetName(), std::string(faceSource.fileName));
                continue;
            }
            const FontSource source{std::string(faceSource.fileName), file->GetString(), faceSource.brandKit ? 1 : 0};
            // Faces are keyed by family name plus the bold and italic flags, so two faces of one
            // family that differ only in an unrecognised weight get the same id.
            onFontFace(source.file, MakeFontFaceId(family.GetName(), face.GetFontWeight(), face.GetFontStyle()),
                       source);
        }
    }
    // The class callback is optional; the faces have already been reported by this point.
    if (!onFontClass) {
        return;
    }
    // Classes are keyed exactly as faces are, so a class's id can be compared with the face ids
    // reported above.
    for (const fontClass& fontClassRecord : style.GetFontClasses()) {
        onFontClass(fontClassRecord.GetName(), MakeFontFaceId(fontClassRecord.GetFontFamily(),
                                                              fontClassRecord.GetFontWeight(),
                                                              fontClassRecord.GetFontStyle()));
    }
}

// Each non-null entry of the root's object list is visited, and the policy appends animated-image
// ids in list order.
std::vector<std::string> Document::CollectMAIDs() const {
    std::vector<std::string> ids;
    AnimatedImageIds policy(ids);
    ZObject::VoidConstSumVisitor<AnimatedImageIds> visitor(policy);
    for (const UniquePtr<ZObject>& object : root_->GetZObjects()) {
        if (object) {
            object->AcceptConst(visitor);
        }
    }
    return ids;
}

}  // namespace talvo::viewer
