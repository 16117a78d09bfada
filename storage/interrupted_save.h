#pragma once
// Temporary files that a save cut short at the wrong moment (a kill, a
// crash, a power cut) left beside the file it was replacing. QSaveFile
// names them "<name>.XXXXXX": six random letters and digits.

#include <vector>

#include <QString>

#include "storage/file_io.h"

namespace kivora::storage {

struct StrayFile {
    QString path;
    bool complete = false; // certainly a finished save: it may be offered
};

// The strays of the file `name` in folder, newest first. A stray is complete
// only where the platform guarantees it (StraysAreFinished) and its bytes
// end as the tool ends the file; every other one is doubtful.
std::vector<StrayFile> FindStrays(const QString& folder, const QString& name);

// True when every stray in folder holds a finished save. On Linux, Qt writes
// a save into an unnamed file (O_TMPFILE) and gives it the temporary name
// only after the last byte is written and synced to disk, just before the
// rename over the old file; a kill between the two leaves a whole file. Where
// the folder cannot hold unnamed files, and on other systems, the temporary
// name exists from the first byte on, so a stray may stop anywhere.
bool StraysAreFinished(const QString& folder);

// The name under which the file that a stray replaced is kept.
QString ReplacedFileName(const QString& name);

// Puts the stray in the file's place; the file, if there is one, is kept as
// ReplacedFileName (an earlier one of that name goes). Done, or Failed with
// the reason when a step fails; the file then stays where it was.
Result<> UseStray(const QString& folder, const QString& name, const QString& strayPath);

} // namespace kivora::storage
