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

inline const QString kDiskFullReason = QStringLiteral("ディスクの空き容量が足りません");

// Replaces the file with bytes through a temporary file that is renamed
// over it only once it is complete, so a failed or interrupted save leaves
// the previous file whole. On failure returns false and the real reason:
// the system's, or kDiskFullReason when the system took only part of the
// bytes (a full disk or quota), never a bare "unknown error".
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error);

// The text without a leading UTF-8 byte order mark.
std::string_view SkipByteOrderMark(std::string_view text);

// The text from pos up to the next of the separators, which is consumed too;
// CR LF counts as one separator. Advances pos past what it took.
std::string_view NextPiece(std::string_view text, std::size_t& pos, std::string_view separators);

} // namespace kivora::storage
