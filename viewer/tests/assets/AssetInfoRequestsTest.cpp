/*
 * Checks the asset file URL questions sent to a fake media asset manager. A question waits until
 * Update dispatches it, and a processing answer is asked again on a growing interval until a final
 * status arrives. Errors and malformed answers end the question, and Clear drops every question of
 * the document.
 */
#include <gtest/gtest.h>

#include "viewer/tests/assets/AssetManagerFixture.h"

namespace talvo::test {
namespace {

class AssetInfoRequestsTest : public AssetManagerTest {
protected:
    // Asks about `id`; the statuses its callback got.
    std::vector<mam::AssetStatus>* Ask(const std::string& id) {
        // answers is a std::list, so the returned pointer stays valid while later Ask calls add
        // entries.
        std::vector<mam::AssetStatus>* statuses = &answers.emplace_back();
        manager.RequestAssetFileUrls(id, [statuses](mam::AssetInfoRequestResult& result) {
            statuses->push_back(result.status);
        });
        return statuses;
    }
    std::list<std::vector<mam::AssetStatus>> answers;
};

TEST_F(AssetInfoRequestsTest, ProcessingAnswersAreAskedAgainAboutOnceASecond) {
    std::vector<mam::AssetStatus>* answer = Ask("zeb1");
    EXPECT_TRUE(mam.sent.empty());  // deferred until the frame dispatches
    manager.Update(10.0);
    ASSERT_EQ(mam.sent.size(), 1u);
    EXPECT_EQ(mam.sent[0].ids, std::vector<std::string>{"zeb1"});

    // The first "processing" is asked again at once; later ones wait for more than a second.
    mam.AnswerFirst(mam::AssetStatus::processing);
    manager.Update(10.5);
    ASSERT_EQ(mam.sent.size(), 1u);
    // Each poll comes 1.1 s after the previous one; 0.1 s earlier nothing is sent.
    for (const double poll : {11.6, 12.7}) {
        mam.AnswerFirst(mam::AssetStatus::processing);
        manager.Update(poll - 0.1);
        EXPECT_TRUE(mam.sent.empty()) << poll;
        manager.Update(poll);
        ASSERT_EQ(mam.sent.size(), 1u) << poll;
    }
    EXPECT_TRUE(answer->empty());
    mam.AnswerFirst(mam::AssetStatus::ready);
    EXPECT_EQ(*answer, std::vector<mam::AssetStatus>{mam::AssetStatus::ready});
    // Four sends still count as one request and one answer.
    EXPECT_EQ(manager.GetInfoRequestCount(), 1);
    EXPECT_EQ(manager.GetInfoAnswerCount(), 1);
}

TEST_F(AssetInfoRequestsTest, ErrorsAndEmptyAnswersEndTheQuestion) {
    std::vector<mam::AssetStatus>* missing = Ask("gone");
    std::vector<mam::AssetStatus>* twiceA = Ask("dup");
    // Two questions about the same id each get their own answer.
    std::vector<mam::AssetStatus>* twiceB = Ask("dup");
    std::vector<mam::AssetStatus>* broken = Ask("broken");
    manager.Update(1.0);
    ASSERT_EQ(mam.sent.size(), 4u);
    mam.AnswerFirst(mam::AssetStatus::errorAssetNotFound);
    mam.AnswerFirst(mam::AssetStatus::ready);
    mam.AnswerFirst(mam::AssetStatus::ready);
    std::vector<mam::AssetInfoRequestResult> none;  // a service answer of the wrong length
    // After three answers, sent[0] is the question about broken; an empty result list is reported
    // as a communication failure.
    mam.sent[0].callback(none);
    EXPECT_EQ(*missing, std::vector<mam::AssetStatus>{mam::AssetStatus::errorAssetNotFound});
    EXPECT_EQ(*twiceA, std::vector<mam::AssetStatus>{mam::AssetStatus::ready});
    EXPECT_EQ(*twiceB, std::vector<mam::AssetStatus>{mam::AssetStatus::ready});
    EXPECT_EQ(*broken, std::vector<mam::AssetStatus>{mam::AssetStatus::errorNetworkCommunicationFailure});
    EXPECT_EQ(manager.GetInfoRequestCount(), 4);
    EXPECT_EQ(manager.GetInfoAnswerCount(), 4);
}

// Questions of a closed document, waiting or in flight, never call back into it.
TEST_F(AssetInfoRequestsTest, ClearDropsTheQuestionsOfTheDocument) {
    std::vector<mam::AssetStatus>* waiting = Ask("processing");
    std::vector<mam::AssetStatus>* inFlight = Ask("late");
    manager.Update(1.0);
    mam.AnswerFirst(mam::AssetStatus::processing);
    manager.Clear();
    Init({});
    // Answers the question that was in flight before Clear; its callback must not run.
    mam.AnswerFirst(mam::AssetStatus::ready);
    manager.Update(100.0);
    manager.Update(200.0);
    EXPECT_TRUE(mam.sent.empty());
    EXPECT_TRUE(waiting->empty());
    EXPECT_TRUE(inFlight->empty());
    EXPECT_EQ(manager.GetInfoAnswerCount(), 0);
}

}  // namespace
}  // namespace talvo::test
