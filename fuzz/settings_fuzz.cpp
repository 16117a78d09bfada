// The settings reader on any bytes: it never crashes, and whatever it
// accepts is written back by the writer as a file that reads the same. Any
// values the window could hand the writer (the input's first bytes taken as
// one SettingsToSave) make a file the reader accepts.

#include "storage/settings_file.h"

#include "require.h"

#include <cstdlib>
#include <cstring>

using namespace kivora::storage;

namespace {


bool Same(const Settings& a, const Settings& b)
{
    return a.windowLeft == b.windowLeft && a.windowTop == b.windowTop && a.tallyCount == b.tallyCount
           && a.barWidth == b.barWidth && a.barColor == b.barColor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Result<Settings> read = ParseSettings(bytes);
    if (read.outcome == Outcome::Done) {
        const Settings& v = read.value;
        const std::string written = FormatSettings(
            {float(v.windowLeft), float(v.windowTop), std::int16_t(v.tallyCount), float(v.barWidth), v.barColor});
        const Result<Settings> again = ParseSettings(written);
        Require(again.outcome == Outcome::Done && Same(again.value, v));
    } else {
        Require(Same(read.value, Settings{}));
    }

    SettingsToSave held;
    if (size >= sizeof held.windowLeft + sizeof held.windowTop + sizeof held.tallyCount + sizeof held.barWidth
                    + sizeof held.barColor) {
        std::size_t at = 0;
        const auto take = [&](auto& field) {
            std::memcpy(&field, data + at, sizeof field);
            at += sizeof field;
        };
        take(held.windowLeft);
        take(held.windowTop);
        take(held.tallyCount);
        take(held.barWidth);
        take(held.barColor);
        const std::string written = FormatSettings(held);
        const Result<Settings> back = ParseSettings(written);
        Require(back.outcome == Outcome::Done);
        // Read, written and read again: the values stay.
        const Settings& v = back.value;
        const Result<Settings> twice = ParseSettings(FormatSettings(
            {float(v.windowLeft), float(v.windowTop), std::int16_t(v.tallyCount), float(v.barWidth), v.barColor}));
        Require(twice.outcome == Outcome::Done && Same(twice.value, v));
    }
    return 0;
}
