#pragma once
// What a save cut short at the wrong moment (a kill, a crash, a power cut)
// left beside the file it was replacing: the tool's own temporary files
// (TemporaryName). No other file in the folder is looked at, so a copy the
// user made ("kvr.dat.241201", "kvr.ini.mySave") is never taken for one.

#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "storage/file_io.h"

namespace kivora::storage {

struct Leftover {
    QString path;
    bool complete = false; // saved in full and on disk (a Saved name): it may be offered
};

// The leftovers of the file `name` in folder, regular files only, newest first.
std::vector<Leftover> FindLeftovers(const QString& folder, const QString& name);

// How a complete leftover stands to the file it would replace.
enum class Standing {
    Superseded, // nothing in it is needed: the file holds every line of it (for
                // the settings: holds the same, or was saved after it, or the
                // leftover is no settings line ending in CR LF); it may go
    Newer,      // saved after the file and holding what the file lacks: offered
    Older,      // saved before the file, yet holding what the file lacks: left as it is
};

struct LeftoverFacts {
    Standing standing = Standing::Superseded;
    QDateTime leftoverSaved;
    QDateTime fileSaved;      // null: there is no file
    qint64 leftoverLines = 0; // the history: the draws (lines) each holds
    qint64 fileLines = 0;
    bool losesNothing = false; // taking it keeps every line of the file: it begins with them (or there is none)
};

// Done with the facts; Failed when either file cannot be read (or a link or
// a special file stands at the file's name): the leftover is then left as it is.
Result<LeftoverFacts> WeighLeftover(const QString& folder, const QString& name, const QString& leftoverPath);

// The copy of the file that taking a leftover replaced.
struct KeptCopy {
    QString name;     // of the file it was
    QString path;     // empty: there was no file to keep
    QByteArray bytes; // what it holds
};

// The name under which the file that a leftover replaces is kept:
// "<name>.before-recovery", or "<name>.before-recovery-2" (3, ...) where that
// name is taken already: no file is ever replaced by a copy.
QString KeptCopyPath(const QString& folder, const QString& name);

// Puts the leftover in the file's place. The file, if there is one, is kept
// first as KeptCopyPath (a copy, so the file's name is never empty: the
// rename replaces it in one step). Done with the copy, or Failed with the
// reason when a step fails; the file then stays where it was.
Result<KeptCopy> UseLeftover(const QString& folder, const QString& name, const QString& leftoverPath);

// Removes the kept copy once nothing depends on it: it still holds what was
// kept, and the file now holds every line it held (the settings: always).
// True when it went.
bool ForgetKeptCopy(const QString& folder, const KeptCopy& kept);

} // namespace kivora::storage
