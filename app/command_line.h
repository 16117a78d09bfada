#pragma once
// The program's options, in Japanese like the rest of the tool:
//   --data-dir <フォルダー>   keep kvr.ini and kvr.dat in that folder
//   -h, --help; -v, --version
//   --quit-when-ready  (hidden from --help) for the benchmark's start timing

#include <QString>
#include <QStringList>

namespace kivora {

struct CommandLine {
    QString dataDir; // empty: decided by the program (see data_folder.h)
    // Ends the program at the first moment its event loop would wait once the
    // window is on screen and its first tally has run; off in normal use.
    bool quitWhenReady = false;
};

// The program's names and version, set on whichever application object runs.
void SetApplicationNames();

// Before any window exists, so that they work in a terminal without a
// display: --help and --version print their text (a message box on
// Windows) and end the program. Everything else waits for ParseCommandLine.
void AnswerHelpOrVersion(int argc, char** argv);

// The arguments left once the toolkit has taken its own (-platform, ...).
// A wrong one is reported and ends the program with status 1.
CommandLine ParseCommandLine(const QStringList& arguments);

} // namespace kivora
