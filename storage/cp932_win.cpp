#include "storage/cp932_win.h"

#include <climits>
#include <cstring>

#include <windows.h>

namespace kivora::storage {

namespace {

constexpr UINT kCp932 = 932;
constexpr QChar kReplacement(0xFFFD);

// Appends the bytes when every one of them is CP932; false, with nothing
// appended, otherwise (MB_ERR_INVALID_CHARS: the call fails instead of
// putting the code page's default character in).
bool AppendStrict(const char* bytes, int size, QString* text)
{
    const int length = MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0);
    if (length <= 0)
        return false;
    const qsizetype at = text->size();
    text->resize(at + length);
    MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, bytes, size, reinterpret_cast<wchar_t*>(text->data() + at),
                        length);
    return true;
}

// One character at a time, each that is no character as U+FFFD.
void AppendLenient(const char* bytes, qsizetype size, QString* text)
{
    for (qsizetype i = 0; i < size;) {
        const bool pair = i + 1 < size && IsDBCSLeadByteEx(kCp932, static_cast<BYTE>(bytes[i]));
        if (pair && AppendStrict(bytes + i, 2, text)) {
            i += 2;
        } else {
            if (!AppendStrict(bytes + i, 1, text))
                text->append(kReplacement);
            i += 1;
        }
    }
}

bool IsPlaceholder(QChar c)
{
    return c.unicode() == 0x0080 || (c.unicode() >= 0xF8F0 && c.unicode() <= 0xF8F3);
}

} // namespace

bool DecodeCp932WithWindows(QByteArrayView bytes, QString* text)
{
    if (!IsValidCodePage(kCp932))
        return false;
    text->clear();
    text->reserve(bytes.size());
    // A line in one call; only a line that holds a byte that is no
    // character goes character by character. No CP932 trail byte is a line
    // feed, so no character spans two lines.
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    for (const char* line = begin; line < end;) {
        const void* feed = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
        const char* const next = feed ? static_cast<const char*>(feed) + 1 : end;
        const qsizetype size = next - line;
        if (size > INT_MAX || !AppendStrict(line, static_cast<int>(size), text))
            AppendLenient(line, size, text);
        line = next;
    }
    for (QChar& c : *text) {
        if (IsPlaceholder(c))
            c = kReplacement;
    }
    return true;
}

} // namespace kivora::storage
