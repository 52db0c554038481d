#pragma once
// "Up" becomes a flight one level out: to the navigation parent of the object in focus (or of the
// flight's target), back to the object a flight left when that object holds the target, or to the
// container of the current topic; with none of these, to the overview.

#include "viewer/kesto/INavigationController.h"
#include "viewer/navigation/NavCmdPreprocessor.h"

namespace talvo::viewer::kesto {

class UpNavigator final : public NavCmdPreprocessor {
public:
    // The controller outlives the filter.
    explicit UpNavigator(const INavigationController& navigationController) : navigationController_(navigationController) {}
    void Process(NavigationCommand& out, const NavigationCommand& in) override;
    std::string GetName() const override { return "UpNavigator"; }

private:
    ZObject* FindDestination() const;

    const INavigationController& navigationController_;
};

}  // namespace talvo::viewer::kesto
