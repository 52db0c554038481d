/*
 * Checks Signal, a value holder that notifies observers when the value changes, and MappedSignal,
 * which follows another signal through a function. Observers are handed over as unique_ptr and
 * deleted by the signal on Disconnect or destruction. Set notifies only when the value differs,
 * Emit always notifies, and observers run in connection order. Connection ids come from one
 * counter shared by all signals.
 */
#include "foundation/signal/Signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace talvo {
namespace {

// Observers that write "name:value" into one shared log, and count their own deletion.
struct Recorder {
    std::vector<std::string> calls;
    int deleted = 0;
};

template <class T>
class Named final : public Observer<T> {
public:
    Named(Recorder& r, std::string name) : r_(r), name_(std::move(name)) {}
    ~Named() override { ++r_.deleted; }
    // PrintToString quotes strings, so a string observer logs m:"2" rather than m:2.
    void OnNotify(const T& v) override { r_.calls.push_back(name_ + ":" + ::testing::PrintToString(v)); }

private:
    Recorder& r_;
    std::string name_;
};

template <class T>
std::unique_ptr<Observer<T>> Watch(Recorder& r, const char* name) {
    return std::make_unique<Named<T>>(r, name);
}

using Calls = std::vector<std::string>;

TEST(Signal, ObserversHearChangesInConnectionOrder) {
    Recorder r;
    Signal<int> s(3);
    s.Connect(Watch<int>(r, "a"), true);
    // The second argument true asks for an immediate call with the current value, 3.
    EXPECT_EQ(r.calls, Calls{"a:3"}) << "notify-now calls before Connect returns";
    s.Connect(Watch<int>(r, "b"), false);
    s.Connect(Watch<int>(r, "c"), false);
    r.calls.clear();

    s.Set(3);
    EXPECT_TRUE(r.calls.empty()) << "setting the current value calls nobody";
    s.Emit(3);
    EXPECT_EQ(r.calls, (Calls{"a:3", "b:3", "c:3"}));
    r.calls.clear();
    s.Set(4);
    EXPECT_EQ(r.calls, (Calls{"a:4", "b:4", "c:4"}));
    EXPECT_EQ(s.Get(), 4);
}

TEST(Signal, ConnectionIdsAreConsecutiveAcrossSignals) {
    Signal<int> one;
    Signal<std::string> two;
    // Ids of two signals of different types follow each other, so the counter is shared by all of
    // them and starts at 1 or above.
    const int32_t first = one.Connect(MakeObserver<int>([](int) {}), false);
    const int32_t second = two.Connect(MakeObserver<std::string>([](const std::string&) {}), false);
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
}

TEST(Signal, DisconnectDeletesOneObserverAndKeepsTheOrder) {
    Recorder r;
    {
        Signal<int> s;
        s.Connect(Watch<int>(r, "a"), false);
        const int32_t b = s.Connect(Watch<int>(r, "b"), false);
        s.Connect(Watch<int>(r, "c"), false);
        // An id that no observer has is ignored and deletes nothing.
        s.Disconnect(b + 1000);
        EXPECT_EQ(r.deleted, 0);
        s.Disconnect(b);
        EXPECT_EQ(r.deleted, 1);
        s.Set(1);
        EXPECT_EQ(r.calls, (Calls{"a:1", "c:1"}));
    }
    EXPECT_EQ(r.deleted, 3) << "a signal deletes its observers";
}

TEST(Signal, FloatNaNAlwaysCountsAsAChange) {
    int calls = 0;
    Signal<float> s(std::numeric_limits<float>::quiet_NaN());
    s.Connect(MakeObserver<float>([&calls](float) { ++calls; }), false);
    // NaN compares unequal to itself, so setting NaN over NaN counts as a change, while the second
    // 0.5 does not.
    s.Set(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(calls, 1);
    s.Set(0.5f);
    s.Set(0.5f);
    EXPECT_EQ(calls, 2);
}

TEST(Signal, ObserverMayDisconnectItselfWhileNotified) {
    Signal<int> s;
    std::vector<int> heard;
    int32_t self = 0;
    // The lambda captures self by reference and reads it only when called; with notify-now false
    // it is not called before Connect returns, so self already holds the id.
    self = s.Connect(MakeObserver<int>([&](int v) {
                         heard.push_back(v);
                         s.Disconnect(self);
                     }),
                     false);
    s.Connect(MakeObserver<int>([&](int v) { heard.push_back(v * 10); }), false);
    s.Set(1);
    s.Set(2);
    // The first Set reaches both observers (1 and 10); the first then removes itself, so the
    // second Set reaches only the other (20).
    EXPECT_EQ(heard, (std::vector<int>{1, 10, 20}));
}

TEST(MappedSignal, FollowsItsSourceAndLeavesItWhenDestroyed) {
    Signal<int> source(7);
    Recorder r;
    {
        // v / 10 is integer division: 7 maps to "0", 8 still to "0", and 25 to "2".
        MappedSignal<std::string, int> mapped(source, [](const int& v) { return std::to_string(v / 10); });
        EXPECT_EQ(mapped.Get(), "0");
        mapped.Connect(Watch<std::string>(r, "m"), false);
        source.Set(8);
        EXPECT_TRUE(r.calls.empty()) << "the mapped value did not change";
        source.Set(25);
        EXPECT_EQ(r.calls, Calls{"m:\"2\""});
        EXPECT_EQ(mapped.Get(), "2");
    }
    // Destroying the mapped signal deletes the observer connected to it.
    EXPECT_EQ(r.deleted, 1);
    source.Set(99);  // the mapped signal's observer is gone from the source
    EXPECT_EQ(r.calls.size(), 1u);
}

}  // namespace
}  // namespace talvo
