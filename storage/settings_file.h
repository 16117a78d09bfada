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

struct Settings {
    std::int32_t windowLeft = 0;  // twips
    std::int32_t windowTop = 0;   // twips
    std::int32_t tallyCount = 15; // 0..9999
    std::int32_t barWidth = 7;    // pixels, 0 or more
    std::uint32_t barColor = 0x00FF8080;
};

// Fields end at a comma or a line end (CR LF, CR or LF), so the six fields on
// six lines read the same as on one. Anything after field 6 is not read.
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

std::string FormatSettings(const SettingsToSave& settings);
// Atomic: on failure the previous file stays whole.
Result<> WriteSettingsFile(const QString& path, const SettingsToSave& settings);

} // namespace kivora::storage
