#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/models/ModelManager.h"

namespace talvo::render {
namespace {

enum class State { Loading, Loaded, Failed };

// A model that reports what happens to it in a shared journal.
class JournalModel final : public RenderModelBase<RenderModel> {
public:
    JournalModel(std::vector<std::string>& journal, std::string name, State state = State::Loading)
        : RenderModelBase(ModelKind::Shape), journal_(journal), name_(std::move(name)), state_(state) {}
    ~JournalModel() override {
        journal_.push_back("destroy " + name_);
        children.clear();
    }

    void GetBounds(TBounds2D<float>& bounds) const override { bounds = TBounds2D<float>(0.0f, 1.0f); }
    bool IsLoading() const override { return state_ == State::Loading; }
    bool IsLoaded() const override { return state_ == State::Loaded; }
    bool HasFailed() const override { return state_ == State::Failed; }
    void ReleaseGPUResources() override { journal_.push_back("release " + name_); }
    void Rebuild() override { journal_.push_back("rebuild " + name_); }

    void Finish(bool success) {
        state_ = success ? State::Loaded : State::Failed;
        NotifyLoaded(success);
    }
    // Notifies while still reporting loading, so listeners added meanwhile are kept for later.
    void NotifyOnly(bool success) { NotifyLoaded(success); }

    // Models this one owns, released by its destructor (as a text model releases its decorations).
    std::vector<ModelPtr<RenderModel>> children;

private:
    std::vector<std::string>& journal_;
    std::string name_;
    State state_;
};

JournalModel& Impl(RenderModel* handle) { return static_cast<JournalModel&>(*handle->GetModelImpl()); }

class RenderModelTest : public ::testing::Test {
protected:
    ~RenderModelTest() override { manager.DestroyAll(); }

    RenderModel* Make(const std::string& name, State state = State::Loading) {
        return manager.Create<JournalModel>(journal, name, state);
    }

    std::vector<std::string> journal;
    ModelManager manager;
};

TEST_F(RenderModelTest, FinishedModelsAnswerAtOnceWithIdZero) {
    for (State state : {State::Loaded, State::Failed}) {
        RenderModel* model = Make("m", state);
        std::vector<bool> calls;
        EXPECT_EQ(model->OnLoaded([&](bool ok) { calls.push_back(ok); }), 0);
        EXPECT_EQ(calls, std::vector<bool>{state == State::Loaded});
        EXPECT_EQ(Impl(model).GetLoadListenerCount(), 0u);
        EXPECT_EQ(model->GetKind(), ModelKind::Shape);
    }
}

TEST_F(RenderModelTest, ListenersFireOnceAndIdsStartAgain) {
    RenderModel* model = Make("m");
    std::vector<std::string> calls;
    EXPECT_EQ(model->OnLoaded([&](bool ok) { calls.push_back(ok ? "a ok" : "a fail"); }), 1);
    EXPECT_EQ(model->OnLoaded({}), 2);  // an empty callback consumes an id and is not stored
    EXPECT_EQ(model->OnLoaded([&](bool) { calls.push_back("c"); }), 3);
    Impl(model).RemoveLoadListener(99);  // never issued
    EXPECT_EQ(Impl(model).GetLoadListenerCount(), 2u);

    Impl(model).Finish(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"a fail", "c"}));
    EXPECT_EQ(Impl(model).GetLoadListenerCount(), 0u);
}

TEST_F(RenderModelTest, ChangesDuringNotificationAreDeferred) {
    RenderModel* model = Make("m");
    JournalModel& impl = Impl(model);
    std::vector<std::string> calls;
    int32_t third = 0;
    impl.OnLoaded([&](bool) {
        calls.push_back("first");
        impl.RemoveLoadListener(1);      // itself, already called
        impl.RemoveLoadListener(third);  // not called yet: skipped
        impl.OnLoaded([&](bool) { calls.push_back("added"); });
    });
    impl.OnLoaded([&](bool) { calls.push_back("second"); });
    third = impl.OnLoaded([&](bool) { calls.push_back("third"); });

    impl.NotifyOnly(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(impl.GetLoadListenerCount(), 0u);  // the added one went with the clearing

    // Ids start again at 1 for a model that is still loading.
    EXPECT_EQ(impl.OnLoaded([&](bool) { calls.push_back("next"); }), 1);
    impl.NotifyOnly(false);
    EXPECT_EQ(calls.back(), "next");
}

TEST_F(RenderModelTest, RemovalOutsideNotificationSkipsTheListener) {
    RenderModel* model = Make("m");
    std::vector<int> calls;
    const int32_t a = model->OnLoaded([&](bool) { calls.push_back(1); });
    model->OnLoaded([&](bool) { calls.push_back(2); });
    model->OnLoaded([&](bool) { calls.push_back(3); });
    Impl(model).RemoveLoadListener(a);
    Impl(model).Finish(true);
    // Swap-removal: the last listener took the removed one's place.
    EXPECT_EQ(calls, (std::vector<int>{3, 2}));
}

TEST_F(RenderModelTest, DeviceResetVisitsLiveModelsInCreationOrder) {
    RenderModel* first = Make("1");
    RenderModel* second = Make("2");
    Make("3");
    ASSERT_NE(first, second);
    manager.ReleaseModel(second);
    journal.clear();

    manager.ReleaseAllGPUResources();
    manager.RebuildAll();
    EXPECT_EQ(journal, (std::vector<std::string>{"release 1", "release 3", "rebuild 1", "rebuild 3"}));
    EXPECT_EQ(manager.GetModelCount(), 2u);
}

TEST_F(RenderModelTest, DestroyAllEmptiesTheListAlsoWhenDestructorsReleaseModels) {
    manager.DestroyAll();  // empty: nothing happens
    EXPECT_TRUE(journal.empty());

    RenderModel* earlier = Make("earlier");
    RenderModel* parent = Make("parent");
    RenderModel* child = Make("child");
    // The parent owns a model listed after it and one destroyed before it dies.
    Impl(parent).children.push_back(manager.MakeOwned(earlier));
    Impl(parent).children.push_back(manager.MakeOwned(child));
    manager.DestroyAll();
    EXPECT_EQ(manager.GetModelCount(), 0u);
    EXPECT_EQ(journal, (std::vector<std::string>{"destroy earlier", "destroy parent", "destroy child"}));
}

TEST_F(RenderModelTest, HandlesReleasedAfterDestroyAllAreIgnored) {
    ModelPtr<RenderModel> owned = manager.MakeOwned(Make("a"));
    RenderModel* raw = Make("b");
    manager.DestroyAll();
    journal.clear();

    owned.reset();  // the model is gone: no second destruction
    manager.ReleaseModel(raw);
    EXPECT_TRUE(journal.empty());

    // A stale deleter never destroys a newer model, even one at the address of the old handle.
    ModelPtr<RenderModel> fresh = manager.MakeOwned(Make("fresh"));
    ModelDeleter stale = owned.get_deleter();
    stale(fresh.get());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(manager.GetModelCount(), 1u);

    fresh.reset();
    EXPECT_EQ(journal, std::vector<std::string>{"destroy fresh"});
}

TEST_F(RenderModelTest, OwnedHandleDestroysThroughItsManager) {
    ModelPtr<RenderModel> owned = manager.MakeOwned(Make("a"));
    EXPECT_EQ(manager.GetModelCount(), 1u);
    owned.reset();
    EXPECT_EQ(journal, std::vector<std::string>{"destroy a"});
    EXPECT_EQ(manager.GetModelCount(), 0u);
    EXPECT_EQ(manager.MakeOwned<RenderModel>(nullptr), nullptr);
}

TEST(ModelManagerLifetimeTest, DestroyingTheManagerOnlyUnlinksItsModels) {
    std::vector<std::string> journal;
    RenderModel* survivor = nullptr;
    {
        ModelManager manager;
        survivor = manager.Create<JournalModel>(journal, "survivor");
    }
    EXPECT_TRUE(journal.empty());
    delete survivor->GetModelImpl();  // unlinked, so its own destructor touches no dead list
    EXPECT_EQ(journal, std::vector<std::string>{"destroy survivor"});
}

}  // namespace
}  // namespace talvo::render
