/*
 * Gives commands their names, their equality and their printed form. Small tables are indexed by
 * enum value, and a bounds-checked Lookup turns any value outside a table into an empty name. A
 * variant visitor prints each payload alternative. CommandKindHasPayload decides both whether
 * operator<< prints a payload and whether operator== compares one.
 */
#include "viewer/navigation/NavigationCommand.h"

#include <array>

#include "viewer/scene/ZObject.h"

namespace talvo::viewer {

namespace {

template <size_t N>
std::string_view Lookup(const std::array<std::string_view, N>& names, int32_t value) {
    // Negative values are rejected before the cast to size_t, so -1 cannot wrap into a huge index;
    // with 25 kind names, 24 gives "EnableWebcam" and 25 gives an empty view.
    if (value < 0 || static_cast<size_t>(value) >= N) return {};
    return names[static_cast<size_t>(value)];
}

constexpr std::array<std::string_view, 25> kKindNames = {
    "None",       "Step",          "GoToPath",     "Up",           "SetCamera",
    "FlyToObject", "ZoomIn",       "ZoomOut",      "BeginGesture", "EndGesture",
    "Pan",        "Zoom",          "Rotate",       "MoveCamera",   "StopVideoPlay",
    "StartAutoPlay", "StopAutoPlay", "StartAutoPlayWithVoiceover", "SetNavigationStateFocused",
    "SetNavigationStateFree", "ResumeVideo", "PauseVideo", "SeekVideo", "SetViewMode", "EnableWebcam"};
constexpr std::array<std::string_view, 5> kModeNames = {"None", "FreeNavigation", "PathNavigation", "SnapOut", "SnapIn"};
constexpr std::array<std::string_view, 6> kTransitionTypeNames = {"PageFade", "FlyToOverview", "FlyToTopic",
                                                                  "Action",   "ViewModeFade",  "Instant"};
// Index 3 is empty, so ViewModeText(3) returns empty and the state writer logs it; this table has
// 6 entries against 7 view-mode names, so mode 6 has no text either.
constexpr std::array<std::string_view, 6> kViewModeTexts = {
    "contentOnly", "presenterAndContent", "presenterOnly", "", "presenterAndScreenShare", "screenShareOnly"};
// The view-mode names of the command printer.
constexpr std::array<std::string_view, 7> kViewModeNames = {
    "ContentOnly",  "PresenterAndContent", "PresenterOnly", "Immersive", "PresenterAndScreenShare",
    "ScreenShareOnly", "ScreenShareImmersive"};
// The transitions a focused navigation state names.
constexpr std::array<std::string_view, 3> kStateTransitionNames = {"pathEagle", "freeEagle", "instant"};

const char* Flag(bool value) { return value ? "true" : "false"; }

void PrintObjectOrOverview(std::ostream& out, const ZObject* object) {
    if (object == nullptr) {
        out << "[Overview]";
    } else {
        PrintObject(out, *object);
    }
}

struct PayloadPrinter {
    std::ostream& out;

    void operator()(const std::monostate&) const { out << "<empty>"; }
    void operator()(const PanPayload& p) const { out << p.targetCenter.x << ", " << p.targetCenter.y; }
    void operator()(const ZoomPayload& p) const {
        out << "sx=" << p.size.x << ", sy=" << p.size.y << ", cx=" << p.point.x << ", cy=" << p.point.y;
    }
    void operator()(const RotatePayload& p) const {
        out << "angle=" << p.angle << ", cx=" << p.point.x << ", cy=" << p.point.y;
    }
    void operator()(const MoveCameraPayload& p) const { out << p.camera; }
    void operator()(const StepPayload& p) const { out << (p.forward ? "next" : "previous"); }
    void operator()(const GoToPathPayload& p) const { out << p.position; }
    void operator()(const SetCameraPayload& p) const { out << p.camera; }
    // The transition is named from the navigation-mode table: the default FlyToOverview value 1
    // prints "FreeNavigation", as in "FlyToObject([Overview], FreeNavigation)".
    void operator()(const FlyToObjectPayload& p) const {
        PrintObjectOrOverview(out, p.object);
        out << ", " << NavigationModeName(p.transition);
    }
    void operator()(const AutoPlayPayload& p) const { out << p.intervalMs; }
    void operator()(const FocusedStatePayload& p) const {
        out << "pp=" << p.position << ", ft=";
        PrintObjectOrOverview(out, p.object);
        // animateTopic is stored as an int, so any non-zero value prints true; a transition
        // outside 0 to 2 prints an empty name.
        out << ", as=" << Flag(p.animateTopic != 0) << ", tt=" << Lookup(kStateTransitionNames, p.transition)
            << ", sm=" << p.speedFactor;
    }
    void operator()(const FreeStatePayload& p) const {
        out << "pp=" << p.position << ", ca=" << p.camera << ", as=" << Flag(p.animateTopic)
            << ", ac=" << Flag(p.animateCamera);
    }
    void operator()(const SeekPayload& p) const { out << p.position; }
    void operator()(const ViewModePayload& p) const {
        out << "mode=" << Lookup(kViewModeNames, p.mode) << ", animated=" << Flag(p.animated);
    }
    void operator()(const WebcamPayload& p) const { out << "enable=" << Flag(p.on); }
};

}  // namespace

// Every kind not listed, and any value outside the enum, falls to default and counts as
// payload-free.
bool CommandKindHasPayload(CommandKind kind) {
    switch (kind) {
        case CommandKind::Step:
        case CommandKind::GoToPath:
        case CommandKind::SetCamera:
        case CommandKind::FlyToObject:
        case CommandKind::Pan:
        case CommandKind::Zoom:
        case CommandKind::Rotate:
        case CommandKind::MoveCamera:
        case CommandKind::StartAutoPlay:
        case CommandKind::SetNavigationStateFocused:
        case CommandKind::SetNavigationStateFree:
        case CommandKind::SeekVideo:
        case CommandKind::SetViewMode:
        case CommandKind::EnableWebcam:
            return true;
        default:
            return false;
    }
}

bool NavigationCommand::operator==(const NavigationCommand& other) const {
    if (kind_ != other.kind_) return false;
    // For payload-free kinds the payload is ignored entirely, so two Up commands are equal
    // whatever they carry.
    if (!CommandKindHasPayload(kind_)) return true;
    // The variant compares the held alternative first and then that struct's own ==, so two
    // FlyToObject commands match on the object alone.
    return payload_ == other.payload_;
}

std::string_view CommandKindName(int32_t kind) { return Lookup(kKindNames, kind); }
std::string_view NavigationModeName(int32_t mode) { return Lookup(kModeNames, mode); }
std::string_view TransitionTypeName(int32_t type) { return Lookup(kTransitionTypeNames, type); }
std::string_view ViewModeText(int32_t mode) { return Lookup(kViewModeTexts, mode); }
std::string_view ViewModeName(int32_t mode) { return Lookup(kViewModeNames, mode); }

std::ostream& operator<<(std::ostream& out, const NavigationCommand& command) {
    // The kind goes through the int lookup, so an out-of-range kind prints an empty name followed
    // by "()".
    out << CommandKindName(static_cast<int32_t>(command.GetKind())) << "(";
    // A payload held by a payload-free kind is never printed; Up() prints as "Up()".
    if (CommandKindHasPayload(command.GetKind())) std::visit(PayloadPrinter{out}, command.GetPayload());
    return out << ")";
}

}  // namespace talvo::viewer
