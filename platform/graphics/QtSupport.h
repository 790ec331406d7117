#pragma once
// Conversions between our drawing values and Qt's, for the Qt-side code of this library.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTransform>

#include "platform/graphics/Fill.h"
#include "platform/graphics/base/DrawingTools.h"

namespace platform {

// Text needs a GUI application object; a process without one gets one here (offscreen without a
// display).
void EnsureGuiApplication();

inline QColor ToQColor(TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline QColor ArgbToQColor(TARGB c) {
    return QColor::fromRgba(c);
}
inline QTransform ToQTransform(const TAffine& t) {
    return QTransform(t.M11, t.M12, t.M21, t.M22, t.Dx, t.Dy);
}

QFont ToQFont(const TFont& font);
TSize MeasureText(const TFont& font, const std::string& text);
QBrush ToQBrush(const TFill& fill);

}  // namespace platform
