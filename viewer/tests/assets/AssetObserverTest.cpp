/*
 * Checks AssetObserver against a bare Asset. An observer is called once when its asset reaches a
 * new state, or at once if the asset is already finished or null. It stays registered through
 * moves, while a destroyed asset, or one released in a callback, detaches the remaining observers
 * without calling them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "viewer/assets/observers/Asset.h"

namespace talvo::viewer {
namespace {


TEST(AssetObserver, CalledOnceTheAssetFinishes) {
    Asset asset("key", Path(Root::Default, "images/a.png"), "http://h/a.png", 1, false);
    std::vector<std::string> calls;
    AssetObserver a(&asset, [&](Asset* seen) { calls.push_back("A" + std::to_string(static_cast<int32_t>(seen->GetState()))); });
    AssetObserver b(&asset, [&](Asset*) { calls.push_back("B"); });
    AssetObserver c(&asset, [&](Asset*) { calls.push_back("C"); });
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(IsAssetReady(&asset));
    { AssetObserver dropped = std::move(b); }
    asset.SetState(AssetState::Ready);
    asset.SetState(AssetState::Ready);  // no change, no call
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "C"}));
    EXPECT_TRUE(IsAssetReady(&asset));

    calls.clear();
    AssetObserver late(&asset, [&](Asset*) { calls.push_back("late"); });
    EXPECT_EQ(calls, std::vector<std::string>{"late"});  // inside the constructor
}

TEST(AssetObserver, NullAssetCallsOnceWithNull) {
    int calls = 0;
    AssetObserver observer(nullptr, [&](Asset* asset) {
        EXPECT_EQ(asset, nullptr);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(observer.GetAsset(), nullptr);
    EXPECT_FALSE(IsAssetReady(nullptr));
}

TEST(AssetObserver, CallbacksMayAddObserversDuringNotification) {
    Asset asset("key", Path(Root::Default), "", 0, false);
    std::vector<std::unique_ptr<AssetObserver>> added;
    int inner = 0;
    AssetObserver first(&asset, [&](Asset* a) {
        // The observer created during notification is called by its own constructor, because the
        // asset has already failed, and the ongoing notification does not call it again.
        added.push_back(std::make_unique<AssetObserver>(a, [&](Asset*) { ++inner; }));
    });
    asset.SetState(AssetState::Failed);
    EXPECT_EQ(inner, 1);  // once, at its construction
    EXPECT_EQ(added.size(), 1u);
}

TEST(AssetObserver, MovedObserversStayRegistered) {
    Asset x("x", Path(Root::Default), "", 0, false);
    Asset y("y", Path(Root::Default), "", 0, false);
    std::vector<std::string> calls;
    std::vector<AssetObserver> observers;
    {
        AssetObserver local(&x, [&](Asset* a) { calls.push_back(a->GetId()); });
        observers.push_back(std::move(local));
    }
    // Growing the capacity relocates the stored observer, which must stay attached to x.
    observers.reserve(16);  // moves again
    x.SetState(AssetState::Ready);
    EXPECT_EQ(calls, std::vector<std::string>{"x"});

    // Move-assigning an observer of y into the one of x.
    Asset x2("x2", Path(Root::Default), "", 0, false);
    AssetObserver target(&x2, [&](Asset* a) { calls.push_back("target " + a->GetId()); });
    // Move assignment drops target's registration on x2, which then calls nothing, and takes over
    // the registration on y.
    target = AssetObserver(&y, [&](Asset* a) { calls.push_back("moved " + a->GetId()); });
    x2.SetState(AssetState::Ready);
    y.SetState(AssetState::Ready);
    EXPECT_EQ(calls, (std::vector<std::string>{"x", "moved y"}));
    EXPECT_EQ(target.GetAsset(), &y);
}

TEST(AssetObserver, ObserversOutliveTheirAsset) {
    auto asset = std::make_unique<Asset>("key", Path(Root::Default), "", 0, false);
    AssetObserver observer(asset.get(), [](Asset*) { FAIL(); });
    // Destroying the asset clears the observer's pointer without calling it; otherwise FAIL would
    // trip.
    asset.reset();
    EXPECT_EQ(observer.GetAsset(), nullptr);
}

TEST(AssetObserver, ACallbackMayReleaseTheAsset) {
    auto asset = std::make_unique<Asset>("key", Path(Root::Default), "", 0, false);
    int second = 0;
    // releaser runs first and destroys the asset, so after is detached without being called.
    AssetObserver releaser(asset.get(), [&](Asset*) { asset.reset(); });
    AssetObserver after(asset.get(), [&](Asset*) { ++second; });
    asset->SetState(AssetState::Ready);
    EXPECT_EQ(asset, nullptr);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(after.GetAsset(), nullptr);
}

}  // namespace
}  // namespace talvo::viewer
