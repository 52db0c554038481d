#pragma once
// The --timeout of a picture run covers the whole run: from the command line on, through the bundle
// check, the document, the fonts and every frame, to the end. The run's own loop gives up in time
// where it can and says what it waited for; a step stuck outside it (a read on a stalled disk, a
// pipe) is cut here, from a thread of its own, with the same one line.

#include <string>

namespace talvo::host {

// Starts the clock: `seconds` from now, `line` goes to standard error and the process ends with
// exit code 1, unless the run has settled its outcome by then (plus a moment for its loop, which
// looks at the same clock, to give up by itself). A settled run gets a few seconds more to end.
void StartRunDeadline(double seconds, const std::string& line);

// Seconds left until the deadline (at least 0); a large number when no deadline runs.
[[nodiscard]] double SecondsUntilDeadline();

// Records the run's outcome: true for the first caller, which then tells the user; false when the
// outcome was settled already (the deadline passed and its line was written).
[[nodiscard]] bool SettleRun(int exitCode);

// The run has ended in order: the clock stops.
void StopRunDeadline();

// Starts the clock when `active`, and stops it when the run's scope ends, on whichever return.
class RunDeadlineScope {
public:
    RunDeadlineScope(bool active, double seconds, const std::string& line) {
        if (active) StartRunDeadline(seconds, line);
    }
    ~RunDeadlineScope() { StopRunDeadline(); }
    RunDeadlineScope(const RunDeadlineScope&) = delete;
    RunDeadlineScope& operator=(const RunDeadlineScope&) = delete;
};

}  // namespace talvo::host
