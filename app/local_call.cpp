#include "app/local_call.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QVariant>

#include <algorithm>

#ifdef Q_OS_WIN
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600 // GetNamedPipeServerProcessId
#endif
#include <windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kivora {

namespace {

// Whether the other end of a local connection runs as this user: anyone may
// take a socket's name first (outside the file system on Linux, in /tmp
// elsewhere). On Windows the pipe's permissions keep others out.
bool SameUser(QLocalSocket& socket)
{
#if defined(Q_OS_LINUX)
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
        && peer.uid == ::getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socket.socketDescriptor()), &uid, &gid) == 0 && uid == ::getuid();
#else
    (void)socket;
    return true;
#endif
}

void UseOwnNamespace(QLocalServer& server)
{
#ifdef Q_OS_LINUX
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
#else
    server.setSocketOptions(QLocalServer::UserAccessOption);
#endif
}

void UseOwnNamespace(QLocalSocket& socket)
{
#ifdef Q_OS_LINUX
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
#else
    (void)socket;
#endif
}

class LocalSocketCall final : public LocalCall {
public:
    std::unique_ptr<QObject> Listen(const QString& name, std::function<void()> show) const override;
    bool Ask(const QString& name, int waitMs) const override;
};

std::unique_ptr<QObject> LocalSocketCall::Listen(const QString& name, std::function<void()> show) const
{
    auto listening = std::make_unique<QLocalServer>();
    UseOwnNamespace(*listening);
    if (!listening->listen(name)) {
#ifndef Q_OS_LINUX
        // A socket file left by a crash: holding the lock proves nobody answers there.
        QLocalServer::removeServer(name);
        listening->listen(name);
#endif
    }
    QLocalServer* server = listening.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, show] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!SameUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // Asked once the caller has let this process take the foreground:
            // the byte it sends then may be read already.
            const auto asked = [socket, show] {
                if (socket->bytesAvailable() <= 0 || socket->property("asked").toBool())
                    return;
                socket->setProperty("asked", true);
                socket->write("\n", 1); // heard: the caller may end
                socket->disconnectFromServer();
                show();
            };
            QObject::connect(socket, &QLocalSocket::readyRead, socket, asked);
            asked();
        }
    });
    return listening;
}

bool LocalSocketCall::Ask(const QString& name, int waitMs) const
{
    QElapsedTimer clock;
    clock.start();
    do {
        QLocalSocket socket;
        UseOwnNamespace(socket);
        socket.connectToServer(name, QIODevice::ReadWrite);
        if (socket.waitForConnected(500) && SameUser(socket)) {
#ifdef Q_OS_WIN
            // The start the user just made may take the foreground; it hands
            // that on to the window that is asked to show itself.
            ULONG pid = 0;
            if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &pid))
                AllowSetForegroundWindow(pid);
#endif
            socket.write("\n", 1);
            // Told once the first answers: it read the request.
            const int left = std::max(500, waitMs - int(clock.elapsed()));
            const bool told = (socket.waitForBytesWritten(left) || socket.bytesToWrite() == 0)
                && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(left));
            socket.abort();
            if (told)
                return true;
        }
        QThread::msleep(100); // the first may be starting: it listens once its window is up
    } while (clock.elapsed() < waitMs);
    return false;
}

} // namespace

const LocalCall& LocalCallCode()
{
    static const LocalSocketCall code;
    return code;
}

} // namespace kivora

#ifdef KIVORA_LOCAL_CALL_MODULE
extern "C" Q_DECL_EXPORT const kivora::LocalCall* kivora_local_call()
{
    return &kivora::LocalCallCode();
}
#endif
