#pragma once
// SIGTERM, SIGHUP and SIGINT (a session or service manager ending the
// program, a closed terminal, Ctrl+C) as an ordinary event: the handler only
// writes the signal's number into a socket pair, and a QSocketNotifier calls
// back from the event loop, where saving the draws is safe. Elsewhere than
// on Unix there are no such signals and the object does nothing.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace kivora {

class TerminationSignals : public QObject {
public:
    // At most one at a time; onSignal receives the signal's number.
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the handlers could not be installed.
    bool Active() const { return notifier_ != nullptr; }

private:
    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kivora
