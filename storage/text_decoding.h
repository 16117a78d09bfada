#pragma once
// The bytes of a dropped file or of the clipboard as the text the draw
// import reads (core/draw_import.h): the decoders are Qt's and the system's.

#include "core/draw_import.h"

#include <string_view>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kivora::storage {

// The text of a file or of clipboard bytes: a byte order mark decides (UTF-8,
// UTF-16 or UTF-32, the mark dropped); otherwise each line is UTF-8 when its
// bytes are valid UTF-8 and CP932 (Shift_JIS as Windows writes it) when not,
// so that one line from another editor does not garble the rest.
QString DecodeDrawText(QByteArrayView bytes);

// CP932 bytes as text, an undecodable byte as U+FFFD. Uses Qt's converter
// (present when Qt is built with ICU, as on Debian), else the system's
// (DecodeCp932WithSystem). False when neither can convert.
bool DecodeCp932(QByteArrayView bytes, QString* text);
// The same through MultiByteToWideChar on Windows and iconv elsewhere.
// False where the platform has neither.
bool DecodeCp932WithSystem(QByteArrayView bytes, QString* text);

// The characters of text as the draw import reads them, without a copy:
// valid while text is neither changed nor gone.
inline std::u16string_view Utf16Of(const QString& text)
{
    const QStringView view(text);
    return {view.utf16(), static_cast<std::size_t>(view.size())};
}

// DecodeDrawText, then ReadDrawText.
DrawsRead ReadDrawBytes(QByteArrayView bytes, const ReadProgress& progress = {});

} // namespace kivora::storage
