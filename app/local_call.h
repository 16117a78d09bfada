#pragma once
// The local connection a later start calls the running instance through
// (see SingleInstance). It needs Qt Network, which brings Kerberos, a proxy
// library and their dependencies along: on Linux it is a module of its own,
// loaded when it is first needed (once the window is on the screen, or by a
// start that finds the folder taken), so that the libraries' loading is no
// part of every start. Elsewhere it is linked into the program.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kivora {

class LocalCall {
public:
    // Listens under `name` for this user's later starts and calls `show` for
    // each; listening ends when the returned object is deleted.
    virtual std::unique_ptr<QObject> Listen(const QString& name, std::function<void()> show) const = 0;
    // Asks the one listening under `name` to show its window; false when
    // none of this user's answered within `waitMs` (it is asked again until then).
    virtual bool Ask(const QString& name, int waitMs) const = 0;

protected:
    ~LocalCall() = default;
};

// The connection's code, loaded on the first call; null (with a warning on
// standard error) when the module cannot be loaded.
const LocalCall* TheLocalCall();

// What the module (or the program, where it is linked in) holds.
const LocalCall& LocalCallCode();

// Whether the code comes from a module at its first use: only then is
// listening worth putting off until the window is up.
bool LocalCallLoadsLate();

} // namespace kivora
