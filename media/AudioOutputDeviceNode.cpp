/*
 * Tracks the default output device and owns the connections opened on it. SDL's event watch
 * reports output devices added or removed, and OnDefaultDeviceChanged then posts
 * ApplyDefaultDevice to the main-thread scheduler. The post is guarded by a shared PendingChange
 * flag that a newer change or the destructor sets. pending_ is guarded by mutex_.
 * ApplyDefaultDevice rebuilds every connection only when the id differs from the one in use.
 */
#include "media/AudioOutputDeviceNode.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>

#include "engine/Engine.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/Log.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "media/AudioDevices.h"

namespace talvo::media {

// Shared by the node and its posted operation, so that neither outlives what it points at: the
// node cancels through it, and a cancelled change never touches the node.
struct AudioOutputDeviceNode::PendingChange {
    std::atomic<bool> cancelled{false};
};

AudioOutputDeviceNode::AudioOutputDeviceNode(const AudioFormat* format, SchedulerSource scheduler)
    : AudioNodeImpl(AudioNodeKind::OutputDevice),
      format_(format),
      scheduler_(scheduler != nullptr ? scheduler : &GetEngineScheduler) {}

AudioOutputDeviceNode::~AudioOutputDeviceNode() {
    // The watch is removed first, so no new change can be posted for this node.
    if (watching_) SDL_DelEventWatch(&AudioOutputDeviceNode::WatchEvents, this);
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The posted task captures this; the flag makes it return without touching the node.
        if (pending_) pending_->cancelled.store(true);
        pending_.reset();
    }
    connections_.clear();
}

bool AudioOutputDeviceNode::Init() {
    // Watching needs SDL audio; watching_ keeps a second Init from adding the watch twice.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0 && !watching_) {
        SDL_AddEventWatch(&AudioOutputDeviceNode::WatchEvents, this);
        watching_ = true;
    }
    const std::optional<OutputDeviceInfo> device = QueryDefaultOutputDevice();
    deviceId_ = device ? std::optional<std::string>(device->id) : std::nullopt;
    return true;
}

int AudioOutputDeviceNode::WatchEvents(void* self, SDL_Event* event) {
    // SDL tells of output devices coming and going, not of a new default: on either, look again.
    if ((event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) &&
        event->adevice.iscapture == 0) {
        const std::optional<OutputDeviceInfo> device = QueryDefaultOutputDevice();
        // No default device is passed on as an empty id.
        static_cast<AudioOutputDeviceNode*>(self)->OnDefaultDeviceChanged(device ? device->id : std::string());
    }
    return 1;
}

AudioConnection* AudioOutputDeviceNode::CreateConnection() {
    auto connection = std::make_unique<AudioConnection>(format_);
    if (!connection->Init(deviceId_)) {
        // The failed connection is torn down before it is freed, and it is never stored.
        connection->Teardown();
        return nullptr;
    }
    connections_.push_back(std::move(connection));
    return connections_.back().get();
}

bool AudioOutputDeviceNode::RemoveConnection(AudioConnection* connection) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [&](const auto& c) { return c.get() == connection; });
    if (it == connections_.end()) return false;
    connections_.erase(it);
    return true;
}

bool AudioOutputDeviceNode::Connect(AudioNodeImpl&) {
    log::Error("AudioOutputDeviceNode::Connect - output node cannot have downstream nodes.");
    return false;
}

void AudioOutputDeviceNode::Disconnect(AudioNodeImpl&) {
    log::Warn("AudioOutputDeviceNode::Disconnect - output node cannot have downstream nodes.");
}

void AudioOutputDeviceNode::OnDefaultDeviceChanged(const std::string& id) {
    auto change = std::make_shared<PendingChange>();
    std::lock_guard<std::mutex> hold(mutex_);
    // A change still queued is cancelled, so only the newest id gets applied.
    if (pending_) pending_->cancelled.store(true);
    pending_.reset();
    IEngineScheduler* scheduler = scheduler_();
    if (scheduler == nullptr) return;  // no main thread to rebuild on: the change is dropped
    auto operation = MakeLambdaOperation([this, change, id] {
        // The flag is checked on the main thread when the task runs.
        if (change->cancelled.load()) return;
        ApplyDefaultDevice(id);
    });
    pending_ = change;
    scheduler->PostTask(std::move(operation), 1);
}

void AudioOutputDeviceNode::ApplyDefaultDevice(const std::string& id) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The change is running now, so nothing is left to cancel.
        pending_.reset();
    }
    const std::optional<std::string> newId = id.empty() ? std::nullopt : std::optional<std::string>(id);
    // Empty and absent both mean no device, so a change from none to none rebuilds nothing.
    if (newId == deviceId_) return;
    deviceId_ = newId;
    for (const auto& connection : connections_) {
        // The connection's own lock is held across teardown, reopen and clock restart, so other
        // users of that lock see it only before or after the rebuild.
        std::lock_guard<SpinLock> hold(connection->GetLock());
        connection->Teardown();
        // A failed rebuild leaves the connection idle until the next change.
        (void)connection->Init(deviceId_);
        connection->RestartClockIfRunning();
    }
}

}  // namespace talvo::media
