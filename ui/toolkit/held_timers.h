#pragma once
// Timers left waiting while a tally pumps events. QEventLoop's
// X11ExcludeTimers does that on X11 (and wherever Qt runs on GLib) but is
// ignored on Windows, where Qt's timers arrive as WM_TIMER messages.

namespace kivora::toolkit {

#ifdef _WIN32
// While one lives, the timers' messages and events are taken out of the
// queue unhandled; each timer comes again one interval later, none lost.
class TimersHeld {
public:
    TimersHeld();
    ~TimersHeld();
    TimersHeld(const TimersHeld&) = delete;
    TimersHeld& operator=(const TimersHeld&) = delete;
};
#else
class TimersHeld {
public:
    TimersHeld() {} // X11ExcludeTimers holds them
};
#endif

} // namespace kivora::toolkit
