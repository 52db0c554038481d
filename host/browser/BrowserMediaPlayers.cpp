/*
 * Media players that turn the engine's calls into scripts for a browser page and keep the state
 * flags the engine reads back. BrowserMediaPlayerBase holds the page, listens for its ended notice
 * and sets its flags as it sends commands. SoundMediaPlayer adds muting and, when made before the
 * pool loads, borrows or makes its page on first play. VideoMediaPlayer loads through a script and
 * swaps the page window in on Suspend.
 */
#include "host/browser/BrowserMediaPlayers.h"

#include <filesystem>
#include <utility>

#include "host/browser/PageAddresses.h"
#include "host/browser/PageScript.h"

namespace talvo::host {

BrowserMediaPlayerBase::BrowserMediaPlayerBase(MediaPlayerKind kind, std::shared_ptr<ClientHandler> page)
    : MediaPlayer(kind), page_(std::move(page)) {
    // The listener captures this, so it must be removed before the player goes; the destructor and
    // ReplacePage do that.
    endedListener_ = page_->AddEndedListener([this] { OnEnded(); });
}

void BrowserMediaPlayerBase::OnEnded() {
    // A sound that has played out plays no more (what waits for its end goes on), and plays again
    // when asked.
    ended_.store(true);
    // Clearing playing_ lets the next Play send its command instead of returning early.
    playing_.store(false);
}

BrowserMediaPlayerBase::~BrowserMediaPlayerBase() {
    // The listener is removed before the page is closed or returned to the pool, so notices meant
    // for the page's next user do not reach this player.
    page_->RemoveEndedListener(endedListener_);
    page_->Close();
}

void BrowserMediaPlayerBase::ReplacePage(std::shared_ptr<ClientHandler> page) {
    page_->RemoveEndedListener(endedListener_);
    page_ = std::move(page);
    endedListener_ = page_->AddEndedListener([this] { OnEnded(); });
}

namespace {

// The pages take a file by its absolute path.
std::string AbsolutePath(const std::string& path) {
    // Kept as is: empty, rooted at '/', or with a drive letter at index 0 such as "C:\a.mp3" or
    // "C:/a.mp3".
    if (path.empty() || path[0] == '/' || path.find(":\\") == 1 || path.find(":/") == 1) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Resolved against the working directory and normalized: with /p as that directory,
    // "media/../a.mp3" becomes "/p/a.mp3". On error the path is returned unchanged.
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

void BrowserMediaPlayerBase::Load(const std::string& path) { page_->LoadURL(AudioPageAddress(AbsolutePath(path))); }

void BrowserMediaPlayerBase::Play() {
    // A second Play while playing sends nothing.
    if (playing_.load()) return;
    page_->ExecuteJavaScript(kPlayCommand);
    playing_.store(true);
    paused_.store(false);
    ended_.store(false);
}

void BrowserMediaPlayerBase::Pause() {
    // Pausing a player that is not playing sends nothing, so paused_ is set only over a playing
    // one.
    if (!playing_.load()) return;
    page_->ExecuteJavaScript(kPauseCommand);
    playing_.store(false);
    paused_.store(true);
}

void BrowserMediaPlayerBase::Stop() {
    // Sent even when not playing; ended_ keeps its value.
    page_->ExecuteJavaScript(kStopCommand);
    playing_.store(false);
    paused_.store(false);
}

void BrowserMediaPlayerBase::SeekTo(int32_t position) {
    if (position < 0) return;  // nowhere to go: the page keeps its place
    page_->ExecuteJavaScript(SeekCommand(position));
    seekPosition_.store(position);
}

int32_t BrowserMediaPlayerBase::GetPosition() {
    // The page's last report wins whenever there is one. The sought position serves only before
    // any report, and 0 before any seek: SeekTo(5000) with no report gives 5000.
    const int32_t sought = seekPosition_.load();
    const int32_t reported = page_->GetReportedPosition();
    if (reported >= 0) return reported;
    return sought >= 0 ? sought : 0;
}

bool BrowserMediaPlayerBase::IsPlaying() {
    // The page's own report counts while the player was not paused: a page started by its user.
    return playing_.load() || (!paused_.load() && page_->IsPlayingReported());
}

void BrowserMediaPlayerBase::SetVolume(float volume) { page_->ExecuteJavaScript(VolumeCommand(volume)); }

void BrowserMediaPlayerBase::SetLooping(bool looping) {
    looping_.store(looping);
    page_->ExecuteJavaScript(LoopingCommand(looping));
}

SoundMediaPlayer::SoundMediaPlayer(std::shared_ptr<ClientHandler> page, std::shared_ptr<MuteSubject> mute)
    : SoundMediaPlayer(std::move(page), std::move(mute), nullptr) {}

SoundMediaPlayer::SoundMediaPlayer(std::shared_ptr<ClientHandler> page, std::shared_ptr<MuteSubject> mute,
                                   PooledPageSource pooled)
    : BrowserMediaPlayerBase(MediaPlayerKind::Sound, std::move(page)), mute_(std::move(mute)), pooled_(std::move(pooled)) {
    if (mute_ != nullptr) {
        muteConnection_ = mute_->Connect(MakeObserver<bool>([this](const bool& muted) { OnMute(muted); }), true);
    } else {
        // With no mute signal the player is unmuted, and the page gets the stored volume at once
        // (0 until SetVolume).
        OnMute(false);
    }
}

SoundMediaPlayer::~SoundMediaPlayer() {
    if (mute_ != nullptr) mute_->Disconnect(muteConnection_);
}

void SoundMediaPlayer::Play() {
    // The page must exist before the play command is sent.
    MakePage();
    BrowserMediaPlayerBase::Play();
}

void SoundMediaPlayer::MakePage() {
    if (!pooled_) return;
    // The source is cleared before use, so the page is settled once however often Play is called.
    const PooledPageSource pooled = std::exchange(pooled_, nullptr);
    if (std::shared_ptr<ClientHandler> page = pooled()) {
        std::shared_ptr<ClientHandler> waiting = page_;
        // The ended listener moves first. Then the queued address and commands go to the new page
        // through its own LoadURL and ExecuteJavaScript, leaving the old handler closed.
        ReplacePage(std::move(page));
        waiting->HandOverTo(*page_);
    } else {
        // No pooled page was free, so the player's own page is made; it then runs its waiting
        // address and commands.
        page_->CreateBrowser();
    }
}

void SoundMediaPlayer::OnMute(bool muted) {
    muted_ = muted;
    SetVolume(volume_);
}

void SoundMediaPlayer::SetVolume(float volume) {
    // While muted, SetVolume(0.8) sends 0 but keeps 0.8, which OnMute(false) sends later.
    BrowserMediaPlayerBase::SetVolume(muted_ ? 0.0f : volume);
    volume_ = volume;
}

void VideoMediaPlayer::Load(const std::string& path) {
    // An online video's address passes as it is; a file is named by its absolute path.
    const bool address = path.find("://") != std::string::npos;
    page_->ExecuteJavaScript(LoadCommand(address ? path : AbsolutePath(path)));
}

bool VideoMediaPlayer::Suspend() {
    page_->ShowPageWindow();
    return false;
}

bool VideoMediaPlayer::Resume() {
    page_->HidePageWindow();
    return false;
}

}  // namespace talvo::host
