// libFuzzer target: a video file in memory through the reader the on-canvas player runs (container,
// both decoders, colour conversion with scaling and rotation, sound conversion to the engine's
// format), for a bounded number of frames and samples.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/log/Log.h"
#include "media/AudioFormat.h"
#include "media/video/MediaSource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using talvo::media::MediaSource;
    using talvo::media::SampleFlags;
    MediaSource::OpenError error{};
    std::string message;
    // Frames fitted into a small picture, as the player fits them into what the viewer shows.
    const MediaSource::Options options{.maxWidth = 96, .maxHeight = 96};
    auto source = MediaSource::OpenMemory(std::span<const uint8_t>(data, size), error, message, options);
    if (source == nullptr) return 0;
    if (source->GetWidth() < 1 || source->GetWidth() > 96 || source->GetHeight() < 1 || source->GetHeight() > 96) {
        __builtin_trap();
    }
    (void)source->SelectAudio(talvo::media::MakeAudioFormat(44100));
    for (int i = 0; i < 16; ++i) {
        SampleFlags flags = SampleFlags::None;
        auto frame = source->ReadVideo(flags);
        if (frame != nullptr) {
            if (frame->pixels.size() != static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height) * 4) {
                __builtin_trap();
            }
            source->Recycle(std::move(frame));
        }
        if (source->HasAudio()) (void)source->ReadAudio(flags);
        if (talvo::HasAnyFlag(flags, SampleFlags::EndOfStream | SampleFlags::Error)) break;
    }
    if (source->CanSeek() && source->Seek(0)) {
        SampleFlags flags = SampleFlags::None;
        (void)source->ReadVideo(flags);
    }
    return 0;
}
