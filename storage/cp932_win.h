#pragma once
// CP932 (Shift_JIS as Windows writes it) decoded by Windows itself.

#include <QByteArrayView>
#include <QString>

namespace kivora::storage {

// The bytes as text through MultiByteToWideChar(932). A byte or pair that
// is no CP932 character becomes U+FFFD, the text around it still reads: a
// lead byte whose pair is no character counts alone, so the digit or comma
// after it stays. The single bytes 0x80, 0xA0 and 0xFD..0xFF, which code
// page 932 leaves without a character (Windows hands them out as U+0080 and
// the private-use U+F8F0..U+F8F3), are U+FFFD too. False when the system
// has no code page 932.
bool DecodeCp932WithWindows(QByteArrayView bytes, QString* text);

} // namespace kivora::storage
