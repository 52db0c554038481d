#pragma once
// One step of a navigation system's command filter chain: it rewrites a command or cancels it
// (kind None), and the chain stops at the first cancelled command.

#include <string>

#include "viewer/navigation/NavigationCommand.h"

namespace talvo::viewer {

class NavCmdPreprocessor {
public:
    virtual ~NavCmdPreprocessor() = default;
    // Writes the rewritten command into `out`; a kind the step does not handle is copied unchanged.
    virtual void Process(NavigationCommand& out, const NavigationCommand& in) = 0;
    virtual std::string GetName() const = 0;
};

namespace kesto {

// Kesto presentations do not rotate: Rotate commands are cancelled.
class RotateFilter final : public NavCmdPreprocessor {
public:
    void Process(NavigationCommand& out, const NavigationCommand& in) override {
        out = in.GetKind() == CommandKind::Rotate ? NavigationCommand() : in;
    }
    std::string GetName() const override { return "RotateFilter"; }
};

}  // namespace kesto

}  // namespace talvo::viewer
