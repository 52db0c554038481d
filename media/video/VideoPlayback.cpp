/*
 * Makes and owns the video players, all sharing one audio engine pointer, but only once a probe,
 * or the check that FFmpeg lists a demuxer and a decoder, finds the service usable. DestroyPlayer
 * closes a player before freeing it, and ResetDevice reopens each open player at its old position
 * and play state.
 */
#include "media/video/VideoPlayback.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "foundation/log/Log.h"

namespace talvo::media {

namespace {

bool FFmpegUsable() {
    void* demuxers = nullptr;
    void* decoders = nullptr;
    // Each iterate call returns the first registered entry or null, so one null means no file
    // could be opened.
    return av_demuxer_iterate(&demuxers) != nullptr && av_codec_iterate(&decoders) != nullptr;
}

}  // namespace

VideoPlayback::VideoPlayback(AudioEngineImpl* audio, UsableProbe probe) : audio_(audio) {
    initialised_ = probe ? probe() : FFmpegUsable();
    if (!initialised_) log::Error("VideoPlayback: FFmpeg offers no demuxer or decoder");
}

VideoPlayback::~VideoPlayback() {
    for (auto& player : players_) player->Close();
    players_.clear();
}

IVideoPlayer* VideoPlayback::CreatePlayer() {
    if (!initialised_) return nullptr;
    players_.push_back(std::make_unique<VideoPlayer>(audio_));
    return players_.back().get();
}

void VideoPlayback::DestroyPlayer(IVideoPlayer* player) {
    if (!initialised_ || player == nullptr) return;
    const auto found = std::find_if(players_.begin(), players_.end(),
                                    [player](const std::unique_ptr<VideoPlayer>& p) { return p.get() == player; });
    if (found == players_.end()) return;
    (*found)->Close();
    // The last player takes the place.
    std::swap(*found, players_.back());
    players_.pop_back();
}

void VideoPlayback::ResetDevice() {
    if (!initialised_) return;
    for (auto& player : players_) {
        if (!player->IsOpen()) continue;
        // Clamped so the narrowing to SeekTo's int32 argument cannot overflow.
        const auto position = static_cast<int32_t>(std::min<int64_t>(player->GetPosition(), INT32_MAX));
        const bool playing = player->IsPlaying();
        player->Close();
        player->Reopen();
        // Paused players come back where they stood too, not at the start.
        if (position > 0) player->SeekTo(position);
        if (playing) player->Play();
    }
}

VideoPlaybackFactory MakeVideoPlaybackFactory(AudioEngineImpl* audio) {
    // Each call makes a new service sharing the same audio pointer.
    return [audio]() -> std::unique_ptr<IVideoPlayback> { return std::make_unique<VideoPlayback>(audio); };
}

}  // namespace talvo::media
