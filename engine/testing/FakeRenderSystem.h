#pragma once
// A render system that records what the engine and the debug UI ask of it, registered as the
// process's IRenderSystem for the lifetime of the object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/RenderSystem.h"

namespace talvo::test {

// Appends and never replaces, so between two Clear calls the vectors hold everything the UI pushed
// for one frame; clears counts how many times Clear ran.
struct RecordedUIModel final : IUIModel {
    void Clear() override {
        vertices.clear();
        indices.clear();
        commands.clear();
        ++clears;
    }
    // Copies count elements starting at data; a count of zero appends nothing.
    void AddVertices(uint32_t count, const UIVertex* data) override { vertices.insert(vertices.end(), data, data + count); }
    void AddIndices(uint32_t count, const uint16_t* data) override { indices.insert(indices.end(), data, data + count); }
    void AddDrawCommands(uint32_t count, const UIDrawCommand* data) override {
        commands.insert(commands.end(), data, data + count);
    }

    std::vector<UIVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<UIDrawCommand> commands;
    int clears = 0;
};

class FakeRenderSystem final : public IRenderSystem {
public:
    // The record of one CreateDataImage call; its address is the handle given out, and ImageOf
    // casts the handle back.
    struct Image {
        std::string name;
        int32_t width, height, format;
        uint8_t flags;
        std::vector<uint32_t> pixels;
    };

    FakeRenderSystem() {
        // The no-op deleter leaves the object's lifetime with its owner, so no shared_ptr made
        // from this registration deletes the fake.
        RegisterService<IRenderSystem>([this] { return std::shared_ptr<IRenderSystem>(this, [](IRenderSystem*) {}); });
    }
    // Registering a factory that yields an empty pointer keeps later lookups from reaching this
    // object once it is gone.
    ~FakeRenderSystem() { RegisterService<IRenderSystem>([] { return std::shared_ptr<IRenderSystem>(); }); }

    [[nodiscard]] bool InitWithBackend(const RendererOptions&) override {
        calls.push_back("InitWithBackend");
        // initialized follows initSucceeds, so a test that clears initSucceeds sees a failed start
        // with nothing left up.
        initialized = initSucceeds;
        return initSucceeds;
    }
    void Shutdown() override {
        calls.push_back("Shutdown");
        initialized = false;
    }
    bool IsDeviceValid() override {
        calls.push_back("IsDeviceValid");
        return deviceValid;
    }
    void ResetDevice() override {
        calls.push_back("ResetDevice");
        // In this fake a reset always repairs the device, so deviceValid stays true until a test
        // clears it again.
        deviceValid = true;
    }
    IUIModel* CreateUIModel() override {
        // The fake owns each model; the raw pointer stays valid until ReleaseUIModel or the fake's
        // destruction.
        models.push_back(std::make_unique<RecordedUIModel>());
        return models.back().get();
    }
    void ReleaseUIModel(IUIModel* model) override {
        // A pointer that matches no model, null included, is ignored.
        std::erase_if(models, [model](const auto& each) { return each.get() == model; });
    }
    render::IRenderImage* CreateDataImage(const char* name, const void* pixels, int32_t width, int32_t height,
                                          int32_t format, uint8_t flags) override {
        auto image = std::make_unique<Image>(Image{name, width, height, format, flags, {}});
        const auto* words = static_cast<const uint32_t*>(pixels);
        // Reads width*height 32-bit words, so the caller's buffer must hold at least that many;
        // the product is taken in size_t so it cannot overflow int. Example: 512 by 64 copies
        // 32768 words.
        image->pixels.assign(words, words + static_cast<size_t>(width) * static_cast<size_t>(height));
        images.push_back(std::move(image));
        // The handle is not a real IRenderImage; only ImageOf may read through it.
        return reinterpret_cast<render::IRenderImage*>(images.back().get());
    }
    // Released images are kept aside, so that a new image never has an old one's address.
    void ReleaseImage(render::IRenderImage* image) override {
        // Linear search by address; a handle that is not found, null included, leaves both lists
        // unchanged.
        for (auto it = images.begin(); it != images.end(); ++it) {
            if (reinterpret_cast<render::IRenderImage*>(it->get()) == image) {
                released.push_back(std::move(*it));
                images.erase(it);
                return;
            }
        }
    }

    static const Image& ImageOf(const render::IRenderImage* image) { return *reinterpret_cast<const Image*>(image); }
    // at() throws for an index past the models made so far, so a test fails loudly instead of
    // reading past the vector.
    RecordedUIModel& Model(size_t index) const { return *models.at(index); }

    bool initSucceeds = true;
    bool initialized = false;
    bool deviceValid = true;
    // Only the four lifecycle calls are recorded here, in order; model and image calls are not.
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<RecordedUIModel>> models;
    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::unique_ptr<Image>> released;
};

}  // namespace talvo::test
