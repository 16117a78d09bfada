/*
 * Converts the settings between one comma-separated line and a Settings value. Reading splits off
 * six fields, turns them into numbers and accepts them all or rejects the line; writing first
 * forces the positions, count and width into the reader's bounds. The two directions share those
 * bounds and the field order, so a change to one needs the same change in the other.
 */
#include "storage/settings_file.h"

#include "core/chart.h"
#include "core/runtime.h"
#include "storage/file_io.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace kivora::storage {

namespace {

constexpr int kFieldCount = 6;

// Splits off the first kFieldCount fields; nullopt when the text ends before.
std::optional<std::array<std::string_view, kFieldCount>> SplitFields(std::string_view text)
{
    std::array<std::string_view, kFieldCount> fields;
    std::size_t pos = 0;
    for (std::string_view& field : fields) {
        // The text 0,1,2,3,4 is used up after five pieces, so the sixth round stops here; an empty
        // text stops at the first.
        if (pos >= text.size())
            return std::nullopt;
        field = NextPiece(text, pos, ",\r\n");
    }
    return fields;
}

std::optional<std::int32_t> WholeNumber(std::string_view field)
{
    const std::optional<double> value = ParseDecimal(field);
    // The range is checked before rounding, while the value is still a double: 2147483647.4 rounds
    // to 2147483647 and fits, but 2147483647.5 lies halfway to 2147483648, which an int32 cannot
    // hold.
    if (!value || *value >= 2147483647.5 || *value < -2147483648.5)
        return std::nullopt;
    return RoundToInt32(*value);
}

} // namespace

Result<Settings> ParseSettings(std::string_view bytes)
{
    const Result<Settings> rejected{Outcome::Rejected, Settings{}, QStringLiteral("not a settings file of version 0")};
    const auto fields = SplitFields(SkipByteOrderMark(bytes));
    if (!fields)
        return rejected;

    const auto version = WholeNumber((*fields)[0]);
    const auto left = WholeNumber((*fields)[1]);
    const auto top = WholeNumber((*fields)[2]);
    const auto count = WholeNumber((*fields)[3]);
    const auto width = WholeNumber((*fields)[4]);
    const auto color = ParseHex((*fields)[5]);
    const auto within = [](const std::optional<std::int32_t>& value, std::int32_t low, std::int32_t high) {
        return value && *value >= low && *value <= high;
    };
    // within is false for a missing number, so the dereferences below are reached only when all
    // six fields hold a value.
    if (!version || *version != 0 || !within(left, -kMaxPositionTwips, kMaxPositionTwips)
        || !within(top, -kMaxPositionTwips, kMaxPositionTwips) || !within(count, 0, kMaxTallyCount)
        || !within(width, 0, chart::kPanelWidth) || !color)
        return rejected;

    return {Outcome::Done, Settings{*left, *top, *count, *width, *color}, {}};
}

Result<Settings> ReadSettingsFile(const QString& path)
{
    const Result<QByteArray> read = ReadWholeFile(path);
    if (read.outcome != Outcome::Done)
        return {read.outcome, Settings{}, read.reason};
    const QByteArray& bytes = read.value;
    return ParseSettings(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

namespace {

// Into the bounds the reader accepts, so that no value the window holds can
// make a file the next start rejects.
float Bounded(float value, float low, float high)
{
    // NaN is caught first because clamp would hand it back, its comparisons being false; 0 lies
    // within the bounds of all three calls.
    return std::isnan(value) ? 0.0f : std::clamp(value, low, high);
}

} // namespace

std::string FormatSettings(const SettingsToSave& s)
{
    constexpr auto kPosition = static_cast<float>(kMaxPositionTwips);
    const auto count = std::clamp<std::int32_t>(s.tallyCount, 0, kMaxTallyCount);
    // The reader rounds positions and width to whole numbers, so a fraction written here does not
    // come back: 120.4 is read as 120. The closing CR LF matters to WeighLeftover, which finds a
    // settings leftover without it unusable.
    return "0," + SingleText(Bounded(s.windowLeft, -kPosition, kPosition)) + ","
        + SingleText(Bounded(s.windowTop, -kPosition, kPosition)) + "," + DecimalText(count) + ","
        + SingleText(Bounded(s.barWidth, 0.0f, static_cast<float>(chart::kPanelWidth))) + "," + HexText(s.barColor)
        + "\r\n";
}

Result<> WriteSettingsFile(const QString& path, const SettingsToSave& settings)
{
    return WriteWholeFile(path, QByteArray::fromStdString(FormatSettings(settings)));
}

} // namespace kivora::storage
