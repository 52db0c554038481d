/*
 * Tests the sound page's ClientHandler against FakePageHost, driving the page's reported states by
 * hand through the stored callbacks. Scripts are held until a page exists and reports state 0, and
 * are dropped for good after state 7. States also set the playing flag, fire ended listeners and
 * produce usage events. A failed load switches to the error page only once, and a closed page, or
 * one the host refused to make, takes no further calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakePageHost.h"
#include "host/browser/ClientHandler.h"

namespace talvo::host {
namespace {

using test::FakePage;
using test::FakePageHost;

class ClientHandlerTest : public ::testing::Test {
protected:
    // The usage callback joins each report as "action/object/trigger" into events_, so a test can
    // compare the whole sequence in order.
    std::shared_ptr<ClientHandler> MakeSoundPage() {
        auto page = std::make_shared<SoundClientHandler>(
            host_, [this](const std::string& action, const std::string& object, const std::string& trigger) {
                events_.push_back(action + "/" + object + "/" + trigger);
            });
        return page;
    }

    FakePageHost host_;
    std::vector<std::string> events_;
};

TEST_F(ClientHandlerTest, CommandsWaitForReadyAndStopForGood) {
    auto page = MakeSoundPage();
    page->LoadURL("file:///audio.html?path=a");  // before the page exists: loads once it does
    page->ExecuteJavaScript("play();");
    page->CreateBrowser();
    // at(0) is the page CreateBrowser asked the host for; it throws if the host made none.
    FakePage& fake = *host_.pages.at(0);
    page->ExecuteJavaScript("volume(1.000000)");
    // Creating the page sent the held address at once, but both scripts are still waiting for the
    // ready state.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"load file:///audio.html?path=a"});

    // State 0 releases the held scripts in the order they were given.
    fake.State(0);
    EXPECT_EQ(fake.Joined(), "play(); volume(1.000000)");
    page->ExecuteJavaScript("pause();");  // ready: at once, also while a new address loads
    EXPECT_EQ(fake.Joined(), "play(); volume(1.000000) pause();");

    // After state 7 a script is dropped rather than held, so it stays unrun even when state 0
    // comes again.
    fake.State(7);
    page->ExecuteJavaScript("play();");
    fake.State(0);
    EXPECT_EQ(fake.Joined(), "play(); volume(1.000000) pause();");
}

TEST_F(ClientHandlerTest, StatesReportUsageAndPlaying) {
    auto page = MakeSoundPage();
    page->CreateBrowser();
    FakePage& fake = *host_.pages.at(0);
    int ended = 0;
    const int32_t listener = page->AddEndedListener([&ended] { ++ended; });

    // State 1 is reported as playing and also sets the process-wide PlayerActiveFlag, which Close
    // later clears.
    fake.State(1);
    EXPECT_TRUE(page->IsPlayingReported());
    EXPECT_TRUE(PlayerActiveFlag().load());
    fake.State(2);
    EXPECT_FALSE(page->IsPlayingReported());
    fake.State(4);
    fake.State(9);
    fake.State(-1);
    fake.State(5);
    fake.State(6);
    // This first state 3 reaches the ended listener; the second one, after removal, does not, so
    // ended ends at 1.
    fake.State(3);
    page->RemoveEndedListener(listener);
    fake.State(3);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(events_, (std::vector<std::string>{"start/sound/button", "pause/sound/button",
                                                 "change_volume/sound/slider", "seek/sound/seekbar"}));
    page->Close();
    EXPECT_FALSE(PlayerActiveFlag().load());
    EXPECT_TRUE(fake.closed);
}

TEST_F(ClientHandlerTest, FailedLoadShowsTheErrorPageOnce) {
    auto page = MakeSoundPage();
    page->CreateBrowser();
    FakePage& fake = *host_.pages.at(0);
    // A failed ordinary address loads the error page; a failure of the error page itself loads
    // nothing, so only one load is recorded.
    fake.callbacks.loadFailed("file:///audio.html?path=missing");
    fake.callbacks.loadFailed("file:///error.html");  // the error page itself: no loop
    EXPECT_EQ(fake.calls, std::vector<std::string>{"load file:///error.html"});
}

TEST_F(ClientHandlerTest, ClosedOrNeverMadePagesDropEverything) {
    // With refuse set CreatePage returns null, so this handler never gets a page to send anything
    // to.
    host_.refuse = true;
    auto never = MakeSoundPage();
    never->CreateBrowser();
    never->ExecuteJavaScript("play();");  // waits, harmlessly, for a page that never comes
    host_.refuse = false;

    auto page = MakeSoundPage();
    page->CreateBrowser();
    FakePage& fake = *host_.pages.at(0);
    page->Close();
    page->LoadURL("file:///audio.html?path=b");
    page->ExecuteJavaScript("play();");
    fake.State(0);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"close"});
}

}  // namespace
}  // namespace talvo::host
