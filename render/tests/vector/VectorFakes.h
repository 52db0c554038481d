/*
 * Test doubles for the XVG services, none of which acts on its own. The loader holds every load
 * request until the test calls Deliver or Fail. The impostor returns whatever its public fields
 * hold. The picture source keeps the last completion callback and returns a preset low-resolution
 * result. Every call is recorded in public fields (requests, touches, cancels, users, resumes,
 * counters) for the tests to read back.
 */
#pragma once
// Loader, impostor and converter stand-ins that answer when the test says so and record what they
// were asked.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/vector/XVGServices.h"

namespace talvo::render::test {

// Keeps every listener until the test answers.
class ManualXVGLoader final : public IXVGLoader {
public:
    void Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) override {
        requests.push_back({source.GetString(), bitmapFolder.GetString(), &listener});
    }
    // Counts every call, whether or not a request matches, and drops every request held for that
    // listener.
    void Cancel(XVGLoadListener& listener) override {
        ++cancels;
        std::erase_if(requests, [&](const Request& r) { return r.listener == &listener; });
    }
    void TouchPendingRequest(const Path& source) override { touched.push_back(source.GetString()); }

    // Swaps the list out before calling back, so a listener that loads or cancels from onLoaded
    // changes the new list and not the one being walked; requests made that way wait for the next
    // Deliver.
    void Deliver(std::shared_ptr<const xvg::FrameDef> frame, TBounds2D<float> bounds) {
        std::vector<Request> pending;
        pending.swap(requests);
        for (const Request& r : pending) r.listener->onLoaded(frame, bounds);
    }
    void Fail() {
        std::vector<Request> pending;
        pending.swap(requests);
        for (const Request& r : pending) r.listener->onFailed();
    }

    struct Request {
        std::string source;
        std::string bitmapFolder;
        // Not owned; it is dereferenced when the test answers, so it has to stay valid until then
        // or be cancelled.
        XVGLoadListener* listener;
    };
    std::vector<Request> requests;
    std::vector<std::string> touched;
    int32_t cancels = 0;
};

class FakeImpostor final : public IXVGImpostor {
public:
    bool IsReady() const override { return ready; }
    bool HasFailed() const override { return failed; }
    TextureObject* GetTexture() override { return texture; }
    // Duplicates are kept, and RemoveUser erases every copy.
    void AddUser(EntityImpl& entity) override { users.push_back(&entity); }
    void RemoveUser(EntityImpl& entity) override { std::erase(users, &entity); }
    void Touch() override { ++touches; }
    glm::vec2 GetSize() const override { return size; }
    Size2i GetBitmapSize() const override { return bitmapSize; }

    bool ready = false;
    bool failed = false;
    TextureObject* texture = nullptr;
    // The defaults match the 100 x 50 frame given to VectorDrawingTest's entities and a 256 x 128
    // bitmap.
    glm::vec2 size{100.0f, 50.0f};
    Size2i bitmapSize{256, 128};
    std::vector<EntityImpl*> users;
    int32_t touches = 0;
};

class FakePictureSource final : public ISwfPictureSource {
public:
    void Request(XVGModel* model, int32_t size, const Path& output, Callback done) override {
        requested.push_back({model, size, output.GetString()});
        // Only the latest callback is kept; a second Request overwrites the first one's.
        callback = std::move(done);
    }
    void Prioritize(XVGModel*) override { ++prioritized; }
    void Cancel(XVGModel*) override { ++cancelled; }
    LowResDrawResult DrawLowRes(XVGModel*, Image&, bool resume) override {
        resumes.push_back(resume);
        return nextDraw;
    }

    struct Requested {
        XVGModel* model;
        int32_t size;
        std::string output;
    };
    std::vector<Requested> requested;
    Callback callback;
    std::vector<bool> resumes;
    LowResDrawResult nextDraw;
    int32_t prioritized = 0;
    int32_t cancelled = 0;
};

}  // namespace talvo::render::test
