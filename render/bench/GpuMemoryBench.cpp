// The render thread's CPU cost of GPU memory bookkeeping in a synthetic frame: per-frame vertex and
// index memory for thousands of quads, and thousands of meshes touched, made and released through
// the mesh manager and its pools. The recording back end stands in for the device, so only the
// managers' own work and the byte copies are measured.

#include <benchmark/benchmark.h>

#include <vector>

#include "render/recording/RecordingBackend.h"
#include "render/gpu/BufferManager.h"
#include "render/gpu/MeshManager.h"
#include "render/gpu/TextureCache.h"
#include "render/bench/ThreadCpuTime.h"

namespace talvo::render {
namespace {

// One frame of the renderer's order: the back end, then the frame pages; the GPU keeps up.
void RunFrame(RecordingBackend& backend, BufferManager& buffers, int32_t frame) {
    backend.BeginFrame(frame);
    buffers.BeginFrame(frame);
    backend.SignalFences();
    backend.EndFrame();
}

// A UI-like frame: 250 draw lists of 8 quads (four 20-byte vertices and six indices each).
void BM_FrameAllocQuads(benchmark::State& state) {
    RecordingBackend backend;
    BufferManager buffers(&backend);
    const std::vector<uint8_t> vertices(8 * 4 * 20, 1);
    const std::vector<uint8_t> indices(8 * 6 * 2, 2);
    int32_t frame = 0;
    for (auto _ : state) {
        RunFrame(backend, buffers, ++frame);
        for (int list = 0; list < 250; ++list) {
            benchmark::DoNotOptimize(buffers.FrameAlloc(BufferKind::Vertex, vertices.data(), static_cast<int32_t>(vertices.size())));
            benchmark::DoNotOptimize(buffers.FrameAlloc(BufferKind::Index, indices.data(), static_cast<int32_t>(indices.size())));
        }
    }
    state.SetItemsProcessed(state.iterations() * 250 * 8);
}
BENCHMARK(BM_FrameAllocQuads);

// A canvas frame: n resident meshes, 100 new ones and 100 released, uploads and freeing at the end
// of the frame; with `touch`, every resident mesh is drawn (touched) too. The releases go round the
// residents oldest first, so the blocks freed lie all over the pools. The frame's share of a
// 16.67 ms slot is the counter "slot_pct"; the runs at 1,250, 5,000 and 20,000 meshes show how it
// grows with n.
void RunMeshFrames(benchmark::State& state, bool touch) {
    const auto residentCount = static_cast<size_t>(state.range(0));
    RecordingBackend backend;
    BufferManager buffers(&backend);
    MeshManager meshes(buffers);
    const MeshData data(VertexType::Position2, 64, 96, false);
    std::vector<GpuMesh*> resident;
    for (size_t i = 0; i < residentCount; ++i) resident.push_back(meshes.CreateMesh(data, nullptr, 0));
    int32_t frame = 0;
    size_t next = 0;
    const double start = ThreadCpuSeconds();
    for (auto _ : state) {
        RunFrame(backend, buffers, ++frame);
        if (touch) {
            for (GpuMesh* mesh : resident) meshes.Touch(mesh);
        }
        for (int i = 0; i < 100; ++i) {
            meshes.Release(resident[next]);
            resident[next] = meshes.CreateMesh(data, nullptr, 0);
            next = (next + 1) % resident.size();
        }
        meshes.ProcessUploads(2.0);
        meshes.ProcessEvictions();
        meshes.FreeRetired(backend.GetCompletedFrame());
    }
    const double seconds = ThreadCpuSeconds() - start;
    constexpr double kSlotSeconds = 1.0 / 60.0;
    state.counters["slot_pct"] = seconds / double(state.iterations()) / kSlotSeconds * 100.0;
}

// The whole frame, every resident mesh touched.
void BM_MeshFrame(benchmark::State& state) { RunMeshFrames(state, true); }
BENCHMARK(BM_MeshFrame)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Only the 100 releases and 100 creations with the end of the frame: the mesh freeing itself.
void BM_MeshFreeing(benchmark::State& state) { RunMeshFrames(state, false); }
BENCHMARK(BM_MeshFreeing)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Texture lookups of 2,000 streamed images per frame.
void BM_TextureCacheLookups(benchmark::State& state) {
    RecordingBackend backend;
    RetiredTextures retired;
    TextureCache cache(backend, 512 * 1024 * 1024, retired);
    for (TextureCache::Key key = 1; key <= 2000; ++key) {
        cache.Create(key, 64, 64, TextureFormat::RGBA8, TextureFilter::Linear, TextureWrap::Clamp, false);
    }
    for (auto _ : state) {
        for (TextureCache::Key key = 1; key <= 2000; ++key) benchmark::DoNotOptimize(cache.Get(key));
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_TextureCacheLookups);

}  // namespace
}  // namespace talvo::render
