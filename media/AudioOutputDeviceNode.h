#pragma once
// The output device node: where sound leaves the graph for the loudspeakers. It follows the
// default output device and opens one connection for every upstream node that connects to it.
// When the default device changes (SDL reports devices added and removed), every connection is
// rebuilt on the new device on the main thread; a newer change cancels one not yet applied.

#include <SDL2/SDL_events.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/AudioConnection.h"
#include "media/AudioFormat.h"
#include "media/AudioNode.h"

namespace talvo {
class IEngineScheduler;
}

namespace talvo::media {

class AudioOutputDeviceNode final : public AudioNodeImpl {
public:
    using SchedulerSource = IEngineScheduler* (*)();

    // `format` is the engine's and must outlive the node; device changes are posted to the
    // scheduler `scheduler` gives (the engine's by default; none drops them).
    explicit AudioOutputDeviceNode(const AudioFormat* format, SchedulerSource scheduler = nullptr);
    ~AudioOutputDeviceNode() override;

    // Finds the default device and starts listening for device changes. No device is no error.
    [[nodiscard]] bool Init();
    const std::optional<std::string>& GetDeviceId() const { return deviceId_; }

    // A new connection on the current device, owned by the node; null when it cannot open.
    AudioConnection* CreateConnection();
    [[nodiscard]] bool RemoveConnection(AudioConnection* connection);
    size_t GetConnectionCount() const { return connections_.size(); }

    // Nothing goes downstream of an output device.
    bool Connect(AudioNodeImpl& downstream) override;
    void Disconnect(AudioNodeImpl& downstream) override;

    // Any thread: the default output is now `id` (empty: none). Posts the rebuild to the main thread.
    void OnDefaultDeviceChanged(const std::string& id);
    // Main thread: rebuilds every connection on `id` unless it is the device in use.
    void ApplyDefaultDevice(const std::string& id);

private:
    struct PendingChange;
    static int WatchEvents(void* self, SDL_Event* event);

    const AudioFormat* format_;
    SchedulerSource scheduler_;
    bool watching_ = false;
    std::optional<std::string> deviceId_;
    std::mutex mutex_;
    std::shared_ptr<PendingChange> pending_;
    std::vector<std::unique_ptr<AudioConnection>> connections_;
};

}  // namespace talvo::media
