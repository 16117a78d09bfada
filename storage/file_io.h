#pragma once
// Whole-file reads and atomic whole-file writes shared by the two files.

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

// True for an ordinary file; a folder of that name counts as absent.
bool IsOrdinaryFile(const QString& path);

// Reads the whole file: Done or Failed.
Result<QByteArray> ReadWholeFile(const QString& path);

inline const QString kDiskFullReason = QStringLiteral("ディスクの空き容量が足りません");

// Replaces the file with bytes through a temporary file that is renamed
// over it only once it is complete, so a failed or interrupted save leaves
// the previous file whole: Done, or Failed with the real reason: the
// system's, or kDiskFullReason when the system took only part of the bytes
// (a full disk or quota), never a bare "unknown error".
Result<> WriteWholeFile(const QString& path, const QByteArray& bytes);

// Whoever may write into the file's folder may also replace the file: a
// folder that a group shares (or everyone) gives the file the same write
// access, so the next member's save is not refused. Owner bits are kept.
void ShareWithFolderWriters(const QString& path);

// The text without a leading UTF-8 byte order mark.
std::string_view SkipByteOrderMark(std::string_view text);

// The text from pos up to the next of the separators, which is consumed too;
// CR LF counts as one separator. Advances pos past what it took.
std::string_view NextPiece(std::string_view text, std::size_t& pos, std::string_view separators);

} // namespace kivora::storage
