#pragma once
// Whole-process measurements for the benchmark: a child timed from spawn to
// exit with its peak resident size, and an X server with a window manager
// for the on-screen start.

#include <sys/types.h>

#include <cmath>
#include <string>
#include <vector>

namespace kivora::bench {

using Environment = std::vector<std::string>; // "NAME=value"

// This process's environment without the display and platform settings, so
// each child gets exactly the ones its figure is about.
Environment NeutralEnvironment();

struct ChildRun {
    bool ok = false;    // exited by itself with status 0 within the time allowed
    double ms = 0.0;    // spawn to exit, wall clock
    double peakMiB = 0; // ru_maxrss of the child
    // spawn to the moment the child wrote "kivora-ready <steady clock ns>"
    // (--quit-when-ready and the baselines: the first paint done); NaN if never
    double readyMs = NAN;
    long long spawnedNs = 0; // the steady clock at the spawn
    std::string error;
};

// Runs argv[0] with its output discarded; kills it after timeoutMs.
ChildRun RunTimed(const std::vector<std::string>& argv, const Environment& env, int timeoutMs);

// A child left running (stdout and stderr to output, /dev/null when empty)
// until StopChild ends it; -1 when it could not be started.
pid_t StartChild(const std::vector<std::string>& argv, const Environment& env, const std::string& output = {});
void StopChild(pid_t pid);

// Linux carries a process's peak RSS across exec, so a child spawned by a
// process that has grown (this one holds histories of a million draws)
// would report that process's peak as its own. The launcher is a fork
// made before anything grew; it spawns and times the children instead, all
// on one core (the first this process may use).
class Launcher {
public:
    // Call first thing in main(), before any thread or large allocation.
    static void Start();
    static ChildRun Run(const std::vector<std::string>& argv, const Environment& env, int timeoutMs);
};

// Xvfb (on display, e.g. ":88", or on the first free one when empty) and,
// unless told otherwise, openbox on it, both ended when this goes away.
class XServer {
public:
    XServer(const std::string& display, const std::string& workFolder, bool windowManager = true,
            const std::string& screenSize = "1024x768x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Display() const { return display_; }

private:
    std::string display_;
    std::string error_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
};

} // namespace kivora::bench
