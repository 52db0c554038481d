/*
 * Tests LinuxHost's URL opening, clipboard access and service registration. The host takes an
 * optional clipboard and an optional URL launcher, and the tests pass in recording fakes, so no
 * process is started and no system clipboard is touched. OpenURL should launch only http and https
 * URLs written with // after the scheme, percent-encoding spaces first. Every refusal or failure
 * should be logged. The clipboard methods should warn when the clipboard is missing, empty or
 * failing.
 */
#include "foundation/host/LinuxHost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/url/URLCoding.h"

namespace talvo {
namespace {

using log::LogCapture;
using log::LogLevel;
using namespace std::string_literals;

// Records every URL handed to the launcher and returns result as the launch outcome: 0 for
// success, any other value as an error code.
struct LaunchRecorder {
    std::vector<std::string> urls;
    int result = 0;
    LinuxHost::URLLauncher Launcher() {
        // The lambda captures this, so the recorder must outlive the host that holds the launcher.
        return [this](const std::string& url) {
            urls.push_back(url);
            return result;
        };
    }
};

TEST(LinuxHost, OpensOnlyWebURLsOnceNormalised) {
    struct Case {
        std::string url;
        std::string launched;  // empty: refused
    } cases[] = {
        {"http://h/a b", "http://h/a%20b"},
        {"https://h/a%20b?q=x%26y", "https://h/a%20b?q=x%26y"},
        {"HTTPS://h/", "HTTPS://h/"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"mailto:someone@example.com", ""},
        {"custom-app://open", ""},
        {"/usr/bin/xterm", ""},
        {"--help", ""},
        {"http:relative", ""},
        {" http://h/", ""},
        {"http://h/\0evil"s, ""},
    };
    // The refused cases are other schemes, a scheme without //, a leading space, and an embedded
    // NUL that the s suffix keeps in the string. Accepted URLs differ from their input only where
    // a space became %20, and the upper-case HTTPS scheme is accepted too.
    for (const Case& c : cases) {
        LaunchRecorder recorder;
        LinuxHost host(nullptr, recorder.Launcher());
        LogCapture capture;
        host.OpenURL(c.url);
        if (c.launched.empty()) {
            EXPECT_TRUE(recorder.urls.empty()) << c.url;
            ASSERT_EQ(capture.Messages(LogLevel::Warn).size(), 1u) << c.url;
            EXPECT_EQ(capture.Messages(LogLevel::Warn)[0].rfind("LinuxHost::OpenURL: refused to open ", 0), 0u);
        } else {
            EXPECT_EQ(recorder.urls, std::vector<std::string>{c.launched}) << c.url;
            // The success line shows the URL in UrlForLog's form, not the launched form.
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Opened URL " + UrlForLog(c.url) + " "});
            EXPECT_EQ(capture.Messages()[0].find('?'), std::string::npos) << "a query string may carry a token";
        }
    }
}

TEST(LinuxHost, OpenURLReportsEmptyAndFailedLaunches) {
    LaunchRecorder recorder;
    LinuxHost host(nullptr, recorder.Launcher());
    LogCapture capture;
    // An empty URL is ignored, with no launch and no log line.
    host.OpenURL("");
    EXPECT_TRUE(recorder.urls.empty());
    EXPECT_TRUE(capture.Lines().empty());

    // A non-zero launcher result is logged as an error with its code and the system text for that
    // code.
    recorder.result = ENOENT;
    host.OpenURL("http://h/");
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"Opening URL http://h/ failed with error code 2 (No such file or directory)"});
}

// An in-memory clipboard. Setting failing makes both calls fail, and GetText also fails until some
// text has been set.
class FakeClipboard : public HostClipboard {
public:
    bool SetText(const std::string& text) override {
        if (failing) return false;
        text_ = text;
        has_ = true;
        return true;
    }
    bool GetText(std::string& text) override {
        if (failing || !has_) return false;
        text = text_;
        return true;
    }
    bool failing = false;

private:
    std::string text_;
    bool has_ = false;
};

TEST(LinuxHost, Clipboard) {
    auto clipboard = std::make_shared<FakeClipboard>();
    LinuxHost host(clipboard);
    LogCapture capture;

    EXPECT_EQ(host.GetClipboardData(), "");
    EXPECT_EQ(capture.Messages(LogLevel::Warn),
              std::vector<std::string>{"LinuxHost::GetClipboardData: the clipboard holds no text"});

    host.SetClipboardData("caf\xC3\xA9");
    EXPECT_EQ(host.GetClipboardData(), "caf\xC3\xA9");
    EXPECT_TRUE(host.HasClipboardData());
    host.SetClipboardData("");
    // The fake still reads back the empty text, yet HasClipboardData is false, so it checks for
    // non-empty text rather than for a successful read.
    EXPECT_FALSE(host.HasClipboardData());

    capture.Clear();
    clipboard->failing = true;
    host.SetClipboardData("x");
    EXPECT_EQ(capture.Messages(LogLevel::Warn),
              std::vector<std::string>{"LinuxHost::SetClipboardData: setting the clipboard text failed"});

    // Without a clipboard, HasClipboardData goes through GetClipboardData. That is why a
    // GetClipboardData warning follows the SetClipboardData one.
    LinuxHost without;
    capture.Clear();
    without.SetClipboardData("x");
    EXPECT_FALSE(without.HasClipboardData());
    EXPECT_EQ(capture.Messages(LogLevel::Warn),
              (std::vector<std::string>{"LinuxHost::SetClipboardData: no clipboard available",
                                        "LinuxHost::GetClipboardData: no clipboard available"}));
}

TEST(LinuxHost, IsTheRegisteredHostService) {
    auto host = std::make_shared<LinuxHost>();
    EXPECT_STREQ(host->GetDeviceType(), "WINDOWS_DEVICE");
    // The factory always returns the same host, so GetService yields that very pointer.
    RegisterService<HostInterface>([host] { return host; });
    EXPECT_EQ(GetService<HostInterface>(), host);
}

}  // namespace
}  // namespace talvo
