#include "storage/text_decoding.h"

#include <QStringDecoder>

#include <algorithm>

#if defined(Q_OS_WIN)
#include "storage/cp932_win.h"
#elif defined(KIVORA_HAVE_ICONV)
#include <cerrno>
#include <iconv.h>
#endif

namespace kivora::storage {

namespace {

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

bool DecodeCp932WithSystem(QByteArrayView bytes, QString* text)
{
#if defined(Q_OS_WIN)
    return DecodeCp932WithWindows(bytes, text);
#elif defined(KIVORA_HAVE_ICONV)
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // At most three UTF-8 bytes for each input byte, U+FFFD included.
    QByteArray utf8(bytes.size() * 3 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char* out = utf8.data();
    std::size_t outLeft = static_cast<std::size_t>(utf8.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // An undecodable byte (or a truncated pair at the end) becomes U+FFFD.
        for (const char c : {'\xEF', '\xBF', '\xBD'}) {
            *out++ = c;
            --outLeft;
        }
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    utf8.truncate(out - utf8.data());
    *text = QString::fromUtf8(utf8);
    return true;
#else
    Q_UNUSED(bytes);
    Q_UNUSED(text);
    return false;
#endif
}

bool DecodeCp932(QByteArrayView bytes, QString* text)
{
    // ICU knows CP932 as "windows-31j" (its NEC and IBM extensions included).
    // One converter a thread: a mixed file asks once for each run of lines.
    thread_local QStringDecoder cp932("windows-31j", QStringConverter::Flag::Stateless);
    if (cp932.isValid()) {
        *text = cp932.decode(bytes);
        return true;
    }
    return DecodeCp932WithSystem(bytes, text);
}

QString DecodeDrawText(QByteArrayView bytes)
{
    // A byte order mark decides; Qt's decoders drop it.
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(bytes);
    }
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);

    // Line by line: a line of valid UTF-8 as UTF-8, any other as CP932.
    // Consecutive lines of one kind are decoded together, ASCII lines (the
    // same in both) with either. Line breaks are ASCII in both and never part
    // of a CP932 character, so the bytes split there.
    enum class Kind { Ascii, Utf8, Cp932 };
    QString text;
    text.reserve(bytes.size());
    Kind run = Kind::Ascii;
    qsizetype runFrom = 0;
    const auto decodeRun = [&](qsizetype to) {
        const QByteArrayView part = bytes.sliced(runFrom, to - runFrom);
        QString decoded;
        // Without a CP932 converter, as UTF-8 with U+FFFD: its lines are refused, not lost.
        text += run == Kind::Cp932 && DecodeCp932(part, &decoded) ? decoded : QString::fromUtf8(part);
        runFrom = to;
    };
    for (qsizetype pos = 0; pos < bytes.size();) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        end = std::min(end + 1, bytes.size()); // with its line break
        const QByteArrayView line = bytes.sliced(pos, end - pos);
        const Kind kind = IsAscii(line) ? Kind::Ascii : line.isValidUtf8() ? Kind::Utf8 : Kind::Cp932;
        if (kind != Kind::Ascii && kind != run) {
            if (run != Kind::Ascii)
                decodeRun(pos);
            run = kind;
        }
        pos = end;
    }
    decodeRun(bytes.size());
    return text;
}

DrawsRead ReadDrawBytes(QByteArrayView bytes, const ReadProgress& progress)
{
    const QString text = DecodeDrawText(bytes);
    return ReadDrawText(Utf16Of(text), progress);
}

} // namespace kivora::storage
