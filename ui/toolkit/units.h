#pragma once
// Units and colours of the classic control model: window positions in twips
// (15 to the pixel at 96 dots per inch), colours as &H00BBGGRR, fonts given
// in points and drawn at a fixed pixel size so the layout never drifts with
// the platform's DPI.

#include <cstdint>

#include <QColor>
#include <QFont>
#include <QString>

namespace kivora::toolkit {

inline constexpr double kTwipsPerPixel = 15.0;

// Blue, green and red bytes, most significant first; a value with the top bit
// set names a system colour (its low byte is the index).
QColor ColorOf(std::uint32_t value);

// A font by its classic family name, size in points at 96 dots per inch.
QFont MakeFont(const QString& family, double points, bool bold = false, bool italic = false);
// The same for a control that shows only digits: where a stand-in takes the
// face's place, one whose digits are as wide as the face's.
QFont MakeDigitsFont(const QString& family, double points, bool bold = false);

// Maps the Japanese system font names the layout uses onto installed
// Japanese fonts, and makes Qt's own texts (message box buttons, editing
// menus) Japanese whatever the system's locale. Call once after the
// application object exists.
void UseJapanese();

} // namespace kivora::toolkit
