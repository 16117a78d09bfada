#include "ui/toolkit/held_timers.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>

#include <windows.h>

namespace kivora::toolkit {

namespace {

// Qt's Windows event dispatcher runs a timer from one of two sources, both
// periodic: a WM_TIMER message (SetTimer, coarse timers), or a QTimerEvent
// that a multimedia timer posts to the dispatcher itself (precise timers).
// Either one taken out unhandled comes again one interval later.
class TimerFilter : public QObject, public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        return eventType == "windows_generic_MSG" && static_cast<const MSG*>(message)->message == WM_TIMER;
    }
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }
};

TimerFilter& Filter()
{
    static TimerFilter filter;
    return filter;
}

} // namespace

TimersHeld::TimersHeld()
{
    QCoreApplication::instance()->installNativeEventFilter(&Filter());
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installEventFilter(&Filter());
}

TimersHeld::~TimersHeld()
{
    QCoreApplication::instance()->removeNativeEventFilter(&Filter());
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeEventFilter(&Filter());
}

} // namespace kivora::toolkit
