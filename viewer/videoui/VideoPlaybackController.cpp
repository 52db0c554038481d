/*
 * Implements the controller base, which owns at most one player at a time, made lazily through the
 * maker and given back through the releaser. Every command and query checks IsOpen first, so
 * without a player, or before it opens, commands do nothing and queries answer false, 0 or a
 * volume of 0. PollState takes a fresh snapshot on each call and passes it to the listeners
 * through Notify when it differs from the last one. Listeners added or removed during Notify are
 * queued and applied after the calls. initialState_ is cleared by the first Play or SeekTo.
 */
#include "viewer/videoui/VideoPlaybackController.h"

#include <algorithm>
#include <limits>

#include "engine/Engine.h"
#include "engine/media/VideoPlayer.h"

namespace talvo::common {

namespace {

// Clamps instead of wrapping: for example, 3,000,000,000 ms becomes 2,147,483,647, and a value
// below the int32 minimum becomes that minimum.
int32_t ToInt32(int64_t ms) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

VideoPlaybackControllerBase::VideoPlaybackControllerBase(PlayerMaker make, PlayerReleaser release)
    : make_(std::move(make)), release_(std::move(release)) {
    // Empty functions are replaced by engine-backed ones, so make_ and release_ can always be
    // called after construction.
    if (!make_) make_ = [] { return Engine::Get().CreateVideoPlayer(); };
    if (!release_) release_ = [](IVideoPlayer* player) { Engine::Get().DestroyVideoPlayer(player); };
}

VideoPlaybackControllerBase::~VideoPlaybackControllerBase() {
    // Only a player that was actually made is released; if the maker returned null, nothing is
    // given back.
    if (player_ != nullptr) release_(player_);
}

IVideoPlayer* VideoPlaybackControllerBase::CreatePlayer() {
    // Repeated calls return the same player; a maker that returned null is asked again on the next
    // call.
    if (player_ == nullptr) player_ = make_();
    return player_;
}

bool VideoPlaybackControllerBase::IsOpen() { return player_ != nullptr && player_->IsOpen(); }
bool VideoPlaybackControllerBase::HasFailed() { return player_ != nullptr && player_->HasFailed(); }
// The player's HasAudio answer is compared with null, so any non-null result counts as audio.
bool VideoPlaybackControllerBase::HasAudio() { return IsOpen() && player_->HasAudio() != nullptr; }

void VideoPlaybackControllerBase::Play() {
    if (!IsOpen()) return;
    // An ended video plays again from the start.
    if (player_->HasEnded()) SeekTo(0);
    player_->Play();
    // Nothing sets initialState_ back to true, so after the first Play, IsInInitialState stays
    // false for the life of the controller.
    initialState_ = false;
}

void VideoPlaybackControllerBase::Pause() {
    if (IsOpen()) player_->Pause();
}

bool VideoPlaybackControllerBase::IsPlaying() { return IsOpen() && player_->IsPlaying(); }

void VideoPlaybackControllerBase::SeekTo(int32_t ms) {
    if (!IsOpen()) return;
    player_->SeekTo(ms);
    initialState_ = false;
}

// True only while open and before any Play or SeekTo.
bool VideoPlaybackControllerBase::IsInInitialState() { return IsOpen() && initialState_; }
int32_t VideoPlaybackControllerBase::GetPosition() { return IsOpen() ? ToInt32(player_->GetPosition()) : 0; }
bool VideoPlaybackControllerBase::HasEnded() { return IsOpen() && player_->HasEnded(); }
int32_t VideoPlaybackControllerBase::GetDuration() { return IsOpen() ? ToInt32(player_->GetDuration()) : 0; }

void VideoPlaybackControllerBase::SetVolume(float volume) {
    if (IsOpen()) player_->SetVolume(volume);
}

float VideoPlaybackControllerBase::GetVolume() { return IsOpen() ? player_->GetVolume() : 0.0f; }

VideoPlaybackState VideoPlaybackControllerBase::GetState() {
    VideoPlaybackState state;
    state.open = IsOpen();
    // A closed state keeps the struct's defaults, so its volume reads 1.0 even though GetVolume
    // answers 0 while closed.
    if (!state.open) return state;
    state.failed = HasFailed();
    state.playing = IsPlaying();
    state.duration = GetDuration();
    state.position = GetPosition();
    state.volume = GetVolume();
    state.hasAudio = HasAudio();
    return state;
}

int32_t VideoPlaybackControllerBase::AddStateListener(StateListener listener) {
    // Ids are taken before the emptiness check and count up from 1, so an empty listener still
    // uses up an id.
    const int32_t id = nextListenerId_++;
    if (!listener) return id;
    // Appending to listeners_ while Notify walks it could reallocate the vector, so additions wait
    // in pendingAdditions_.
    if (notifying_) {
        pendingAdditions_.emplace_back(id, std::move(listener));
    } else {
        listeners_.emplace_back(id, std::move(listener));
    }
    return id;
}

void VideoPlaybackControllerBase::RemoveStateListener(int32_t id) {
    // A removal during Notify is deferred, and Notify skips that id for the rest of the current
    // pass.
    if (notifying_) {
        pendingRemovals_.push_back(id);
    } else {
        RemoveNow(id);
    }
}

// Swap-and-pop removal, which does not keep the listeners' order. An unknown id changes nothing.
void VideoPlaybackControllerBase::RemoveNow(int32_t id) {
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (listeners_[i].first != id) continue;
        listeners_[i] = std::move(listeners_.back());
        listeners_.pop_back();
        return;
    }
}

void VideoPlaybackControllerBase::PollState() {
    const VideoPlaybackState current = GetState();
    // The operator== used here ignores duration. A change to open→closed is never reported,
    // because IsOpen is false by then. previous_ is still updated, so a later reopen differs from
    // the stored closed state and is reported.
    if (IsOpen() && !(current == previous_)) Notify(current);
    previous_ = current;
}

void VideoPlaybackControllerBase::Notify(const VideoPlaybackState& state) {
    notifying_ = true;
    // Listeners added meanwhile wait for the next notification; those removed are not called again.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        const int32_t id = listeners_[i].first;
        if (std::find(pendingRemovals_.begin(), pendingRemovals_.end(), id) != pendingRemovals_.end()) continue;
        const StateListener listener = listeners_[i].second;
        listener(state);
    }
    // Listeners added during the calls are first called at the next notification.
    for (auto& added : pendingAdditions_) listeners_.push_back(std::move(added));
    pendingAdditions_.clear();
    // The pending ids move into a local and the member is cleared before the deferred removals
    // run.
    const std::vector<int32_t> removals = std::move(pendingRemovals_);
    pendingRemovals_.clear();
    for (const int32_t id : removals) RemoveNow(id);
    notifying_ = false;
}

}  // namespace talvo::common
