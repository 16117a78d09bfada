#pragma once
// Where kvr.ini and kvr.dat live, decided once at start.
//
// The program's own folder keeps them when its user can create files there
// (a copy unpacked anywhere, carried on a stick), unless it lies inside a
// macOS application bundle. An installed program's
// folder is not the user's to write, so the files then go to the user's own
// application data folder, and a history left in the program's folder by an
// earlier portable use is read from there until the first save moves it.
// --data-dir names the folder outright.

#include <QString>

namespace kivora {

struct DataFolder {
    QString path;       // where both files are written; empty when none could be had
    QString seedFolder; // where to read a file the data folder does not hold yet; empty for none
    QString error;      // why there is no data folder
};

// True when a file can really be created in the folder (and is removed
// again): permission bits alone mislead for root, ACLs and read-only mounts.
bool CanCreateFileIn(const QString& folder);

// The user's own application data folder (not created here).
QString UserDataFolder();

// requested: the --data-dir value, empty when none was given; a relative
// path is taken from the current directory. The chosen folder is created
// when it does not exist yet.
DataFolder ChooseDataFolder(const QString& programFolder, const QString& userFolder, const QString& requested);

} // namespace kivora
