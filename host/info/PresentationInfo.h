#pragma once
// What the bundle's "talvo.json" says of the presentation: its ids, the edition that exported it, its
// title, logo kind and sound flags. Read once when the program starts; afterwards a read-only value that
// anyone may copy.

#include <cstdint>
#include <string>

namespace talvo::host {

class PresentationInfo {
public:
    // Reads the file at `path` (a native path). Never fails outwardly: a missing, unreadable, oversized
    // or malformed file, and every member that is missing or of another JSON type, keep the defaults.
    explicit PresentationInfo(std::string path);

    // Fills the fields from the file; each member is read on its own, so one bad member spoils no other.
    void ReadPresentationInfo();

    // Exported by one of the two product editions ("vandor" or "kesto" anywhere in the exporter name,
    // in any letter case).
    [[nodiscard]] bool IsEditionExport() const;

    // The id that stands for the presentation in analytics: the object id, or the local id when the
    // object id is empty or exactly "none".
    [[nodiscard]] std::string GetAnalyticsPresentationId() const;

    // The title the window shows: the presentation's own, or the program's name when it has none.
    [[nodiscard]] std::string GetWindowTitle() const;

    std::string path;
    std::string oid = "none";
    std::string lid = "none";
    std::string export_id = "none";
    std::string exporter = "none";
    int32_t owner_id = 0;
    int32_t logo_type = 0;
    std::u16string title = u"none";
    bool has_voice_over = false;
    bool has_background_music = false;
};

}  // namespace talvo::host
