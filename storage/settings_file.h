#pragma once
// "kvr.ini": one line of six comma-separated fields, CR LF.
//
//   0,960,720,15,7,FF8080
//   version, window left and top (twips), tally count, bar width (pixels),
//   bar colour (hexadecimal, &H00BBGGRR)

#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

#include "storage/file_io.h"

namespace kivora::storage {

inline const QString kSettingsFileName = QStringLiteral("kvr.ini");

// What a file may hold and still be applied. A window position beyond any
// screen (X11 coordinates are 16-bit: 32767 pixels of 15 twips) or a bar
// wider than the chart panel is malformed: geometry that large overflows
// the widgets' integer arithmetic. Within these bounds every value is a
// float the file's seven digits write exactly, so what is saved reads back.
inline constexpr std::int32_t kMaxPositionTwips = 32767 * 15;
inline constexpr std::int32_t kMaxTallyCount = 9999;

struct Settings {
    std::int32_t windowLeft = 0;  // twips
    std::int32_t windowTop = 0;   // twips
    std::int32_t tallyCount = 15; // 0..9999
    std::int32_t barWidth = 7;    // pixels, 0..chart::kPanelWidth
    std::uint32_t barColor = 0x00FF8080;
};

// Fields end at a comma or a line end (CR LF, CR or LF), so the six fields on
// six lines read the same as on one. Anything after field 6 is not read. A
// leading UTF-8 byte order mark (some editors write one) is skipped.
// Done, or Rejected (wrong version or malformed) with the defaults.
Result<Settings> ParseSettings(std::string_view bytes);
// Also Absent (no file: the defaults, nothing to tell) and Failed (the file
// is there but cannot be read).
Result<Settings> ReadSettingsFile(const QString& path);

// What the window holds at close, in the precision the file keeps.
struct SettingsToSave {
    float windowLeft = 0;
    float windowTop = 0;
    std::int16_t tallyCount = 15;
    float barWidth = 7;
    std::uint32_t barColor = 0x00FF8080;
};

// Values beyond the reader's bounds are written at the bound (NaN as 0), so
// every file written reads back, each value rounded as the reader rounds it.
std::string FormatSettings(const SettingsToSave& settings);
// Atomic: on failure the previous file stays whole.
Result<> WriteSettingsFile(const QString& path, const SettingsToSave& settings);

} // namespace kivora::storage
