#pragma once
// Whole-file reads and atomic whole-file writes shared by the files the tool
// reads and writes. In a data folder another member of a shared folder may
// plant a symbolic link or a special file under one of its names: these
// calls never follow a link at the file's name and use regular files only.

#include <string_view>
#include <variant>

#include <QByteArray>
#include <QString>

namespace kivora::storage {

// How a read or a write of a file ended; every reader and writer of the two
// files answers in this one shape.
enum class Outcome {
    Done,     // read or written
    Absent,   // reading: there is no such file (a folder of that name neither)
    Failed,   // the system refused to read or write it
    Rejected, // reading: the file is not of this version or form
};

template <typename Value = std::monostate>
struct Result {
    Outcome outcome = Outcome::Done;
    Value value{};  // what was read; the defaults unless Done
    QString reason; // Failed and Rejected: why, in words for the user
    bool Ok() const { return outcome == Outcome::Done || outcome == Outcome::Absent; }
};

// folder + the platform's separator (exactly one) + name.
QString PathIn(const QString& folder, const QString& name);

// What stands at a name, seen without following a link there.
enum class EntryKind {
    None,   // nothing (or nothing the system lets us see)
    File,   // a regular file
    Folder, // a folder
    Link,   // a symbolic link (on Windows also a junction), wherever it points
    Other,  // a named pipe, a device, a socket
};
EntryKind EntryAt(const QString& path);

// True for a regular file at path itself, not reached through a link.
bool IsOrdinaryFile(const QString& path);

// Why a link or a special file at a name is not used, for the user.
inline const QString kLinkReason = QStringLiteral(
    "シンボリックリンクです。リンク先のファイルを読み書きしないよう、通常のファイルしか使いません");
inline const QString kSpecialFileReason = QStringLiteral(
    "通常のファイルではありません（名前付きパイプやデバイスなど）。通常のファイルしか使いません");
inline const QString kFolderInPlaceReason = QStringLiteral("同じ名前のフォルダーがあります");
inline const QString kDiskFullReason = QStringLiteral("ディスクの空き容量が足りません");
// Windows: another program holds the file open without letting others
// replace it (a spreadsheet showing the CSV, an editor).
inline const QString kHeldOpenReason = QStringLiteral(
    "ほかのプログラムがこのファイルを開いています。\nそのプログラムで閉じてから、もう一度お試しください");

// Reads the whole regular file at path, opened without following a link at
// its name and checked on the opened file, so a pipe cannot block the read:
// Done; Absent when nothing or a folder stands there; Failed with the reason
// (kLinkReason, kSpecialFileReason, the system's).
Result<QByteArray> ReadWholeFile(const QString& path);

// Replaces the file with bytes: they are written into a new file of the
// tool's own (TemporaryName) that takes the file's name by a rename only once
// it is complete and on disk, so a failed or interrupted save leaves the
// previous file whole and nothing is ever written through the file's name.
// The new file keeps the old one's permissions and gets the folder's sharing
// (ShareWithFolderWriters). A link, a special file or a folder at the name is
// refused. Done, or Failed with the real reason: the system's, or
// kDiskFullReason for a full disk or quota, kHeldOpenReason for a file that
// another program holds open (Windows), never a bare "unknown error".
Result<> WriteWholeFile(const QString& path, const QByteArray& bytes);

// The same for a name that nothing may stand at yet: Failed when something does.
Result<> WriteNewFile(const QString& path, const QByteArray& bytes);

// The names a save gives its file before it takes the file's name, beside it:
//   "<name>.kivora-saving-XXXXXX" while it is written (it may stop anywhere;
//                                  on Linux the file has no name at all then)
//   "<name>.kivora-saved-XXXXXX"  once every byte is on disk
// XXXXXX is six random letters and digits. No user names a copy so: files of
// these names are the only ones the tool ever removes or offers.
enum class TemporaryKind { None, Saving, Saved };
QString TemporaryName(const QString& path, TemporaryKind kind);
// What fileName (a name in a folder, without the folder) is to the file `name`.
TemporaryKind TemporaryKindOf(const QString& fileName, const QString& name);

// Whoever may write into the file's folder may also replace the file: a
// folder that a group shares (or everyone) gives the file the same write
// access, so the next member's save is not refused. Owner bits are kept. Only
// a regular file of this user's is changed, through its open descriptor,
// never a link's target.
void ShareWithFolderWriters(const QString& path);

// The text without a leading UTF-8 byte order mark.
std::string_view SkipByteOrderMark(std::string_view text);

// The text from pos up to the next of the separators, which is consumed too;
// CR LF counts as one separator. Advances pos past what it took.
std::string_view NextPiece(std::string_view text, std::size_t& pos, std::string_view separators);

} // namespace kivora::storage
