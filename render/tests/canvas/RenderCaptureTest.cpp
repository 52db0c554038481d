// Captures on the OpenGL back end: requests run one at a time, one step per frame, and read the
// offscreen picture back into the caller's memory.

#include "render/canvas/testing/CanvasFixture.h"

#include <chrono>
#include <string>
#include <thread>

#include "foundation/log/LogCapture.h"
#include "render/canvas/OffscreenTarget.h"
#include "render/canvas/RenderCapture.h"

namespace talvo::render::test {
namespace {

// Fixture helpers for the capture tests. Each test builds requests from these, then advances the
// queue only by calling Frame, so counts checked after each Frame show how many steps ran.
class RenderCaptureTest : public CanvasTest {
protected:
    // A capture that fills its picture with one colour, drawn in result pixels.
    static std::function<CaptureFuncReturn(RenderContext*, float)> Fill(int32_t width, int32_t height, Color colour,
                                                                         int* calls = nullptr) {
        // The lambda copies width, height, colour and the calls pointer. The counter is optional,
        // and it lets a test prove that the capture was never called. The scale argument is
        // ignored.
        return [=](RenderContext* context, float) {
            if (calls != nullptr) ++*calls;
            context->Clear();
            context->FillRectOpaque(0, 0, static_cast<float>(width), static_cast<float>(height), colour);
            // Returning Rendered tells the queue the picture is finished on this call, so the
            // capture is not called again.
            return CaptureFuncReturn::Rendered;
        };
    }

    // Keeps the last id and success passed to a completion callback, and how many times the
    // callback ran, so a test can check that it fired exactly once.
    struct Completion {
        int32_t id = 0;
        bool success = false;
        int count = 0;
    };
    static std::function<void(int32_t, bool)> Record(Completion* c) {
        // The callback writes through the pointer, so the Completion must stay alive for as long
        // as the request can still complete.
        return [c](int32_t id, bool success) {
            c->id = id;
            c->success = success;
            ++c->count;
        };
    }

    // One BeginFrame/EndFrame pair is one frame. The queue takes at most one step per frame.
    void Frame() {
        renderer.BeginFrame();
        renderer.EndFrame();
    }
};

// Ids are handed out in sequence from 1. The second request starts only on the frame after the
// first has completed.
TEST_F(RenderCaptureTest, RequestsRunInOrderOneAtATime) {
    CaptureQueue queue(renderer);
    // An RGBA is four bytes, so each destination span is size() * 4 = 16 * 4 = 64 bytes.
    std::vector<RGBA> first(4 * 4), second(4 * 4);
    Completion a, b;
    const int32_t idA = queue.RequestCapture({.width = 4, .height = 4,
                                              .pixels = {reinterpret_cast<uint8_t*>(first.data()), first.size() * 4},
                                              .capture = Fill(4, 4, Color(1, 0, 0)), .completion = Record(&a),
                                              .readImmediately = true});
    const int32_t idB = queue.RequestCapture({.width = 4, .height = 4,
                                              .pixels = {reinterpret_cast<uint8_t*>(second.data()), second.size() * 4},
                                              .capture = Fill(4, 4, Color(0, 0, 1)), .completion = Record(&b),
                                              .readImmediately = true});
    EXPECT_EQ(idA, 1);
    EXPECT_EQ(idB, 2);
    EXPECT_EQ(a.count, 0);  // nothing before the next frame
    Frame();
    EXPECT_EQ(a.count, 1);
    // B is still waiting after the frame that completed A, which shows one request per frame.
    EXPECT_EQ(b.count, 0);
    Frame();
    EXPECT_EQ(b.count, 1);
    EXPECT_TRUE(a.success && b.success);
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(b.id, 2);
    // first[5] is row 1, column 1 of the 4 x 4 picture, and second[15] is its last pixel. Each is
    // compared with its fill colour at full alpha.
    EXPECT_TRUE(Near(first[5], 1, 0, 0, 1));
    EXPECT_TRUE(Near(second[15], 0, 0, 1, 1));
}

// A capture returning NotReady is called again on the next frame. Here the fourth call renders.
TEST_F(RenderCaptureTest, NotReadyCallsAgainEachFrameAndWaitingForTheGPUEnds) {
    CaptureQueue queue(renderer);
    std::vector<RGBA> pixels(2 * 2);
    Completion done;
    int calls = 0;
    // A 2 x 2 RGBA picture is 16 bytes. readImmediately is left unset, so the read-back waits for
    // the GPU.
    queue.RequestCapture({.width = 2, .height = 2, .pixels = {reinterpret_cast<uint8_t*>(pixels.data()), 16},
                          .capture =
                              [&](RenderContext* context, float scale) {
                                  EXPECT_GE(scale, 1.0f);
                                  // Calls 1 to 3 return NotReady, and call 4 draws.
                                  if (++calls < 4) return CaptureFuncReturn::NotReady;
                                  context->Clear();
                                  context->FillRectOpaque(0, 0, 2, 2, Color(0, 1, 0));
                                  return CaptureFuncReturn::Rendered;
                              },
                          .completion = Record(&done)});
    // Four frames make exactly the four calls the capture needs before it renders.
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(calls, 4);
    // Without readImmediately the read-back waits for the GPU's completed frame, which the
    // following frames report. Frames that draw nothing take next to no time, so the GPU is given
    // time rather than a number of them.
    const auto start = std::chrono::steady_clock::now();
    // The loop ends when the completion fires or after 10 seconds. The 1 ms sleep lets the GPU
    // finish between the empty frames.
    while (done.count == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The count stays at 4, so once the capture has rendered it is not called again while the
    // read-back waits.
    EXPECT_EQ(calls, 4);
    // Asserted rather than expected, so that a timeout stops the test before the pixels are
    // checked.
    ASSERT_EQ(done.count, 1);
    EXPECT_TRUE(done.success);
    // pixels[3] is the bottom-right pixel of the 2 x 2 picture.
    EXPECT_TRUE(Near(pixels[3], 0, 1, 0, 1));
}

TEST_F(RenderCaptureTest, SmallerCaptureReusesTheTargetAndReadsItsTopLeftBlock) {
    CaptureQueue queue(renderer);
    std::vector<RGBA> large(400 * 300), small(200 * 100);
    Completion a, b;
    queue.RequestCapture({.width = 400, .height = 300,
                          .pixels = {reinterpret_cast<uint8_t*>(large.data()), large.size() * 4},
                          .capture = Fill(400, 300, Color(1, 0, 0)), .completion = Record(&a), .readImmediately = true});
    Frame();
    // The worker keeps its offscreen target after the first capture completes. The pointer is
    // saved so the next capture can be compared with it.
    const OffscreenTarget* target = queue.GetWorker()->GetTarget();
    ASSERT_NE(target, nullptr);
    // The second picture is blue on its left half and green on its right half.
    queue.RequestCapture({.width = 200, .height = 100,
                          .pixels = {reinterpret_cast<uint8_t*>(small.data()), small.size() * 4},
                          .capture =
                              [](RenderContext* context, float) {
                                  context->Clear();
                                  context->FillRectOpaque(0, 0, 100, 100, Color(0, 0, 1));
                                  context->FillRectOpaque(100, 0, 100, 100, Color(0, 1, 0));
                                  return CaptureFuncReturn::Rendered;
                              },
                          .completion = Record(&b), .readImmediately = true});
    Frame();
    ASSERT_EQ(b.count, 1);
    EXPECT_TRUE(b.success);
    // The 200 x 100 request reuses the same 400-wide target instead of making a new one.
    EXPECT_EQ(queue.GetWorker()->GetTarget(), target);
    EXPECT_EQ(target->GetWidth(), 400);
    // Indexes are row * 200 + column. [0] and 99 * 200 + 99 are the corners of the blue half, and
    // [100] and 99 * 200 + 199 are the corners of the green half. So the top-left block is read
    // out packed at 200 pixels per row.
    EXPECT_TRUE(Near(small[0], 0, 0, 1, 1));
    EXPECT_TRUE(Near(small[99 * 200 + 99], 0, 0, 1, 1));
    EXPECT_TRUE(Near(small[100], 0, 1, 0, 1));
    EXPECT_TRUE(Near(small[99 * 200 + 199], 0, 1, 0, 1));
}

// A capture that keeps returning NotReady holds up the queue. Cancelling it lets B run on the next
// frame, and A's completion never fires.
TEST_F(RenderCaptureTest, CancelledCaptureCompletesNothingAndTheNextOneStarts) {
    CaptureQueue queue(renderer);
    std::vector<RGBA> pixels(2 * 2);
    Completion a, b;
    int callsA = 0;
    // Both requests share one buffer, which is fine here because A never renders.
    const int32_t idA = queue.RequestCapture({.width = 2, .height = 2,
                                              .pixels = {reinterpret_cast<uint8_t*>(pixels.data()), 16},
                                              .capture =
                                                  [&](RenderContext*, float) {
                                                      ++callsA;
                                                      return CaptureFuncReturn::NotReady;
                                                  },
                                              .completion = Record(&a)});
    const int32_t idB = queue.RequestCapture({.width = 2, .height = 2,
                                              .pixels = {reinterpret_cast<uint8_t*>(pixels.data()), 16},
                                              .capture = Fill(2, 2, Color(1, 1, 1)), .completion = Record(&b),
                                              .readImmediately = true});
    Frame();
    // After one frame A is the active request and B is waiting.
    EXPECT_EQ(callsA, 1);
    queue.CancelCapture(idA);
    Frame();
    // Still one call, so a cancelled capture is not called again.
    EXPECT_EQ(callsA, 1);
    EXPECT_EQ(a.count, 0);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b.id, idB);
}

TEST_F(RenderCaptureTest, DestinationThatCannotHoldThePictureFails) {
    // An empty destination, and one a row short: neither is written, both report failure.
    std::vector<uint8_t> short_(4 * 4 * 4 - 16, 0xAB);
    // {} is the empty destination.
    const CaptureDestination destinations[] = {{}, {short_.data(), short_.size()}};
    for (const CaptureDestination& destination : destinations) {
        // A new queue, completion and log capture for each destination, so each case's counts
        // stand alone.
        CaptureQueue queue(renderer);
        Completion done;
        int calls = 0;
        log::LogCapture capture;
        queue.RequestCapture({.width = 4, .height = 4, .pixels = destination, .capture = Fill(4, 4, Color(1, 0, 0), &calls),
                              .completion = Record(&done), .readImmediately = true});
        // The failure is reported during the first frame.
        Frame();
        ASSERT_EQ(done.count, 1);
        EXPECT_FALSE(done.success);
        // No calls at all: the destination is checked before anything is drawn.
        EXPECT_EQ(calls, 0);
        // Each bad destination logs exactly one error.
        EXPECT_EQ(capture.Messages(log::LogLevel::Error).size(), 1u);
    }
    // The sentinel bytes are unchanged, so the short buffer was never written.
    for (uint8_t byte : short_) ASSERT_EQ(byte, 0xAB);
}

TEST_F(RenderCaptureTest, SupersampledTargetDrawsAtTwiceTheSize) {
    // The third argument requests supersampling. The result is 300 x 200, drawn at scale 2 into a
    // 600 x 400 drawing context, and the target is not multisampled.
    OffscreenTarget target(300, 200, true);
    ASSERT_TRUE(target.IsUsable());
    EXPECT_EQ(target.GetDrawingContext()->GetSize(), Size2i(600, 400));
    EXPECT_EQ(target.GetResultContext()->GetSize(), Size2i(300, 200));
    EXPECT_EQ(target.GetScaleFactor(), 2);
    EXPECT_FALSE(target.IsMultisampled());
}

}  // namespace
}  // namespace talvo::render::test
