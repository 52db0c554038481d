#pragma once
// A topic presentation with one video file, written as a bundle for the tests that run it as the
// program does. A page holds a grey square and the video side by side; the path's one step shows the
// page and then zooms to the video, where the presentation may start. The clip is made by the ffmpeg
// program: by default ten seconds of one plain colour, so a frame on the canvas is known by its colour.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <tinyxml2.h>

#include "document/generated/Model.h"
#include "document/tinyzdom2/xml/Document.h"

namespace talvo::host {

// The clip's colour (dodger blue), which no other object of the bundle has.
constexpr uint8_t kClipRed = 0x1E;
constexpr uint8_t kClipGreen = 0x90;
constexpr uint8_t kClipBlue = 0xFF;

inline bool HasFfmpegProgram() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// The settings file of a program run whose data folder is `dataFolder`, switching on-canvas
// playback on.
inline void WriteOnCanvasPlaybackSettings(const std::string& dataFolder) {
    std::filesystem::create_directories(dataFolder + "/talvo-viewer");
    std::ofstream(dataFolder + "/talvo-viewer/talvo-viewer.json") << R"({ "viewer.view.video.on_canvas_playback": true })";
}

// The ffmpeg program's input and encoding arguments of the default clip.
inline const char* const kBlueClip =
    "-f lavfi -i color=c=0x1E90FF:size=160x90:rate=25:duration=10 -c:v libx264 -preset ultrafast -pix_fmt yuv420p";

// The video object "v" (480 x 270 about the origin) in page "p" beside square "r"; the step targets
// the page and its action zooms to the video. With `startOnVideo` the presentation starts at that
// action, path position (0, 1); otherwise at the page, (0, 0). An online video (`online`) is one of
// the video service's, by its id, and has no file. `clip` is what the ffmpeg program makes the file
// from (its input and encoding arguments).
inline bool WriteVideoBundle(const std::string& folder, bool startOnVideo, bool online = false,
                             const std::string& clip = kBlueClip) {
    namespace tz = tinyzdom2;
    tz::talvo root;
    root.SetTalvoType(tz::TalvoType(tz::TalvoType::kKesto));
    auto square = std::make_unique<tz::ZSquare>();
    square->SetId("r");
    square->SetWidth(270);
    square->SetHeight(270);
    square->SetLocalToWorld(tz::Transform2D{.x = -500, .y = 0, .scale = 1});
    root.MutableZObjects().push_back(std::move(square));
    auto video = std::make_unique<tz::ZVideo>();
    video->SetId("v");
    if (online) {
        video->SetVideoType("youtube");
        video->SetOnlineAssetId(std::string("M7lc1UVf-VE"));
    } else {
        video->SetVideoType("video");
        video->SetOnlineAssetUrl("https://videos.invalid/blue.mp4");
    }
    root.MutableZObjects().push_back(std::move(video));
    auto page = std::make_unique<tz::Page>();
    page->MutableChildren() = {"r", "v"};
    auto container = std::make_unique<tz::ZTopicContainer>();
    container->SetId("p");
    container->SetTopic(std::move(page));
    root.MutableZObjects().push_back(std::move(container));

    auto zoom = std::make_unique<tz::ZoomToObject>();
    zoom->SetTarget("v");
    zoom->SetStartPointToken(std::string("at-video"));
    auto step = std::make_unique<tz::FlyToObject>();
    step->SetTarget("p");
    step->MutableActions().push_back(std::move(zoom));
    root.MutablePath().push_back(std::move(step));
    if (startOnVideo) {
        tz::pathStartPointToken start;
        start.SetId("at-video");
        root.SetPathStartPointToken(start);
    }

    tinyxml2::XMLDocument document;
    if (!tz::xml::WriteDocumentRoot(root, document).empty()) return false;
    std::filesystem::create_directories(folder + "/videos");
    if (document.SaveFile((folder + "/talvo.xml").c_str()) != tinyxml2::XML_SUCCESS) return false;
    std::ofstream(folder + "/talvo.json") << R"({ "oid": "video-test", "title": "A video on the canvas" })";
    if (online) return true;
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + clip + " '" + folder + "/videos/blue.mp4'";
    return std::system(command.c_str()) == 0;
}

}  // namespace talvo::host
