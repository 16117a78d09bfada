#pragma once
// Whole-file reads and atomic whole-file writes shared by the two files.

#include <string_view>

#include <QByteArray>
#include <QString>

namespace kivora::storage {

// folder + the platform's separator (exactly one) + name.
QString PathIn(const QString& folder, const QString& name);

// True for an ordinary file; a folder of that name counts as absent.
bool IsOrdinaryFile(const QString& path);

// Reads the whole file. On failure returns false and a readable reason.
bool ReadWholeFile(const QString& path, QByteArray* bytes, QString* error);

// Replaces the file with bytes through a temporary file that is renamed
// over it only once it is complete, so a failed or interrupted save leaves
// the previous file whole. On failure returns false and a readable reason.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error);

// Whoever may write into the file's folder may also replace the file: a
// folder that a group shares (or everyone) gives the file the same write
// access, so the next member's save is not refused. Owner bits are kept.
void ShareWithFolderWriters(const QString& path);

// The text from pos up to the next of the separators, which is consumed too;
// CR LF counts as one separator. Advances pos past what it took.
std::string_view NextPiece(std::string_view text, std::size_t& pos, std::string_view separators);

} // namespace kivora::storage
