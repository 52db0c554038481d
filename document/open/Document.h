#pragma once
// A loaded presentation document as the viewer holds it: the root record and the style sheet
// built from its document style, opened from XML text or a file, written back, and the read-only
// answers the viewer asks of it (aspect ratio, sounds, start position, fonts, animated images).

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "document/generated/Model_document.h"
#include "document/open/FontFaceId.h"
#include "document/open/PathPosition.h"
#include "document/style/StyleSheet.h"
#include "foundation/path/Path.h"

namespace talvo::viewer {

// Where a font face comes from: the document's source text, the file it names under the default
// root (extension "quib"), and 1 for a brand-kit face, else 0.
struct FontSource {
    std::string source;
    std::string file;
    int32_t origin = 0;
};

// The numbers are the program's exit codes of an open and stay as they are.
enum class OpenResult : int32_t {
    Opened = 0,
    OpenedWithUnknownItems = 1,
    NotOpened = 2,
    Unreadable = 3,
};
std::ostream& operator<<(std::ostream& out, OpenResult result);

class Document {
public:
    using enum OpenResult;

    using FontFaceCallback = std::function<void(const std::string& file, const FontFaceId&, const FontSource&)>;
    using FontClassCallback = std::function<void(const std::string& className, const FontFaceId&)>;

    // Not loaded: an empty root and an empty style sheet.
    Document();
    // Loaded, with the style sheet built from the root's document style.
    explicit Document(tinyzdom2::talvo root);
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;

    // The largest document text opened, by default kDefaultMaxDocumentBytes: opening takes about
    // 20 bytes of memory per byte of text, so a huge file must not take the process down.
    static constexpr int64_t kDefaultMaxDocumentBytes = int64_t{64} << 20;
    static void SetMaxDocumentBytes(int64_t bytes);
    static int64_t GetMaxDocumentBytes();

    // On success `out` holds the new document; on failure it is left as it was. A text over the
    // size limit is not opened (a file over it is not even read).
    [[nodiscard]] static OpenResult OpenFromXml(const std::string& xml, Document* out);
    [[nodiscard]] static OpenResult OpenFromFile(const Path& path, Document* out);

    // The document text; problems of the writer are logged and the text holds what it could write.
    std::string ToXml() const;
    // Writes the document text over the file. A document whose text would not read back equal
    // (the writer reported problems, or reading it again gives something else) is refused with a
    // logged error, and the file is left as it was.
    [[nodiscard]] bool Serialize(const Path& path) const;

    bool IsLoaded() const { return loaded_; }
    const tinyzdom2::talvo& GetRoot() const { return *root_; }
    // For editing presenter notes, which is never saved.
    tinyzdom2::talvo& GetMutableRoot() { return *root_; }
    const tinyzdom2::StyleSheet& GetStyleSheet() const { return styleSheet_; }

    // 2 for "16:9", 1 for "4:3", 0 otherwise.
    int GetAspectRatio() const;
    // The background sound, then each step's sound, then each step's path sounds followed by those
    // of its actions.
    std::vector<const tinyzdom2::HasSound*> CollectSounds() const;
    const tinyzdom2::HasSound* GetBackgroundSound() const;
    // Where the root's start token points: (i, 0) for step i, (i, j + 1) for its action j; (0, 0)
    // without a token or a match.
    PathPosition GetStartPosition() const;
    // Every face of every font family, then (when onFontClass is set) every font class. A face
    // whose source would leave its root is skipped with a warning.
    void EnumerateFonts(const FontFaceCallback& onFontFace, const FontClassCallback& onFontClass) const;
    // The media asset ids of the animated images, duplicates kept.
    std::vector<std::string> CollectMAIDs() const;

private:
    bool loaded_ = false;
    // Held by pointer: the style sheet points into the root's declarations, which must not move.
    std::unique_ptr<tinyzdom2::talvo> root_;
    tinyzdom2::StyleSheet styleSheet_;
};

}  // namespace talvo::viewer
