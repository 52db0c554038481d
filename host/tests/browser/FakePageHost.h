/*
 * Each page the host makes gets a shared FakePage record holding the handler's callbacks, kept in
 * pages, while the handler receives a View that writes every call it makes into that record as a
 * string. A test plays the browser's side by calling State or Finish, which invoke those stored
 * callbacks, and then inspects calls. Once Close has been recorded the View adds nothing more, and
 * setting refuse makes CreatePage fail with null.
 */
#pragma once
// A page host whose pages only record what they are asked, and whose news the test sends itself
// (standing in for the browser's thread).

#include <memory>
#include <string>
#include <vector>

#include "host/browser/PageHost.h"

namespace talvo::host::test {

struct FakePage {
    MediaPlayerKind kind;
    PageCallbacks callbacks;
    std::vector<std::string> calls;  // "load <address>", the scripts as given, "show", "hide", "close"
    bool closed = false;

    // Delivers a state code to the handler exactly as a report from the page would arrive.
    void State(int32_t state) { callbacks.state(state); }
    void Finish() { callbacks.loadFinished(); }
    // Only the scripts, in order.
    [[nodiscard]] std::vector<std::string> Scripts() const {
        std::vector<std::string> scripts;
        for (const std::string& call : calls) {
            // rfind with position 0 is a prefix test, so any entry that is not a load or one of
            // the three fixed words counts as a script.
            if (call.rfind("load ", 0) != 0 && call != "show" && call != "hide" && call != "close") {
                scripts.push_back(call);
            }
        }
        return scripts;
    }
    [[nodiscard]] std::string Joined() const {
        std::string text;
        // Separates with single spaces and no leading space, e.g. {"a", "b"} gives "a b".
        for (const std::string& script : Scripts()) text += (text.empty() ? "" : " ") + script;
        return text;
    }
};

class FakePageHost final : public PageHost {
public:
    std::unique_ptr<PageView> CreatePage(MediaPlayerKind kind, PageCallbacks callbacks) override {
        if (refuse) return nullptr;
        // Shared ownership lets the record outlive the View after the handler drops its page.
        pages.push_back(std::make_shared<FakePage>(FakePage{kind, std::move(callbacks), {}}));
        return std::make_unique<View>(pages.back());
    }

    bool refuse = false;
    std::vector<std::shared_ptr<FakePage>> pages;

private:
    class View final : public PageView {
    public:
        explicit View(std::shared_ptr<FakePage> page) : page_(std::move(page)) {}
        void Load(const std::string& address) override { Record("load " + address); }
        void RunScript(const std::string& code) override { Record(code); }
        void Show() override { Record("show"); }
        void Hide() override { Record("hide"); }
        void Close() override {
            Record("close");
            page_->closed = true;
        }

    private:
        void Record(const std::string& call) {
            // Once closed nothing is appended, so "close" stays the last entry.
            if (!page_->closed) page_->calls.push_back(call);
        }
        std::shared_ptr<FakePage> page_;
    };
};

}  // namespace talvo::host::test
