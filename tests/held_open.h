#pragma once
// A file held open by another program as a spreadsheet holds the file it
// shows: others may read it, but not write, delete or replace it. Only
// Windows enforces that; elsewhere nothing is held.

#include <QString>

#ifdef Q_OS_WIN
#include <QDir>

#include <windows.h>
#endif

namespace kivora::testing {

class HeldOpen {
public:
    explicit HeldOpen(const QString& path)
    {
#ifdef Q_OS_WIN
        // FILE_SHARE_READ alone: no FILE_SHARE_WRITE, no FILE_SHARE_DELETE.
        handle_ = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        (void)path;
#endif
    }
    ~HeldOpen() { Release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool Held() const
    {
#ifdef Q_OS_WIN
        return handle_ != INVALID_HANDLE_VALUE;
#else
        return false;
#endif
    }
    // As the other program closes the file.
    void Release()
    {
#ifdef Q_OS_WIN
        if (Held())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
#endif
    }

private:
#ifdef Q_OS_WIN
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

} // namespace kivora::testing
