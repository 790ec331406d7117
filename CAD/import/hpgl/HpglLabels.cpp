// Labels: their text in the plot's STANDARD style, character size, slant, direction and
// origin, and how the pen and the carriage-return point move with them.
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "CAD/import/hpgl/HpglReader.h"
#include "CAD/import/hpgl/HpglValues.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextStyle.h"

namespace ravlin {

namespace {

// A label byte is the character of the same code.
std::string Latin1ToUtf8(std::string_view bytes) {
    // Codes from 128 up become two UTF-8 bytes: 0xE9 turns into 0xC3 0xA9. Two bytes are enough,
    // because a Latin-1 code has only eight bits.
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = uint8_t(ch);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

double BoxWidth(const TkwDXFText& text) {
    return text.Box().Right - text.Box().Left;
}

}  // namespace

void TkwHPGLReader::DoDT() {
    // The byte behind the mnemonic, whatever it is; the rest is left to the command loop.
    if (!AtEnd()) FLblTerm = NextByte();
}

// Sets an absolute size. The width is stored as a scale relative to the height, not as a length: a
// width of 0.25 and a height of 0.4 give a text height of 4.2 and a scale of 1. A stored width of
// 0 makes TextScale answer 1.
void TkwHPGLReader::DoSI() {
    ReadParameters(false);
    if (ParamCount() >= 2) {
        const double w = Param(0), h = Param(1);
        FTextHeight = float(h * 1016 * 1.05 / 40 / 2.54);
        FTextWidth = h != 0 ? float(1.6 * w / h) : 0.0f;
    } else {
        FTextHeight = 4.057f;
        FTextWidth = 0;
    }
    FIsSR = false;
}

// Sets a size relative to the P1-P2 frame, given in percent. Only the fractions are stored;
// TextHeight and TextWidth multiply them by the frame at the time of use, so a later move of P1 or
// P2 changes the size too. A height of 1.5 over a frame 10000 high gives 3.75.
void TkwHPGLReader::DoSR() {
    ReadParameters(false);
    double w = 0.75, h = 1.5;
    if (ParamCount() >= 2) w = std::fabs(Param(0)), h = std::fabs(Param(1));
    FTextHeight = float(h / 100 * 0.025);
    FTextWidth = float(w / 100 * 0.025);
    FIsSR = true;
}

void TkwHPGLReader::DoSL() {
    ReadParameters(false);
    // The parameter is the tangent of the slant, so 1 gives 45 degrees.
    FSlant = ParamCount() > 0 ? float(std::atan(Param(0)) * 180 / 3.1415926) : 0.0f;
}

void TkwHPGLReader::DoDI() {
    ReadParameters(false);
    // The parameters are run and rise, so 0,1 gives 90 degrees; atan2 takes a run of zero without
    // a division.
    FTextRotation =
        ParamCount() >= 2 ? float(std::atan2(Param(1), Param(0)) * 180 / std::numbers::pi) : 0.0f;
}

void TkwHPGLReader::DoLO() {
    ReadParameters(false);
    const int32_t n = ParamCount() > 0 ? RoundToInt(Param(0)) : 0;
    if ((n >= 4 && n <= 6) || (n >= 14 && n <= 16))
        FHAlign = 1;
    else if ((n >= 7 && n <= 9) || (n >= 17 && n <= 19))
        FHAlign = 2;
    else
        FHAlign = 0;
}

double TkwHPGLReader::TextHeight() const {
    return FIsSR ? FTextHeight * (FRealP2.Y - FRealP1.Y) : FTextHeight;
}

double TkwHPGLReader::TextWidth() const {
    return FIsSR ? (FRealP2.X - FRealP1.X) * FTextWidth : FTextWidth;
}

// Makes a text with the current label attributes but neither loads it nor adds it to the page. The
// caller has to place it, or drop it when it was only made for measuring.
TkwDXFText* TkwHPGLReader::LabelText(std::string_view Text, double Height, double Scale) {
    auto* text = FDXFConverter->MakeObject<TkwDXFText>();
    text->SetStyleAndFont(dynamic_cast<TkwDXFStyle*>(FDXFConverter->StyleByName("STANDARD")));
    text->SetPoint1(
        {text->Point().X + text->Font().Width() * double(Text.size()), text->Point().Y, 0});
    text->SetHeight(Height);
    text->SetScale(Scale);
    text->SetObliqueAngle(FSlant);
    text->SetHAlign(FHAlign);
    text->SetVAlign(0);
    text->SetText(Latin1ToUtf8(Text));
    return text;
}

// After SI the stored width is already a scale. After SR it is a length, so a "W" is measured at
// scale 1 and the wanted width divided by it: 3 over a measured 2 gives 1.5. Values near zero fall
// back to 1, so a text never collapses.
double TkwHPGLReader::TextScale() {
    double scale = std::fabs(TextWidth());
    if (FIsSR) {
        TkwDXFText* probe = LabelText("W", TextHeight(), 1);
        FDXFConverter->Loads(probe);
        const double probeWidth = BoxWidth(*probe);
        FDXFConverter->DropObject(probe);
        scale = std::fabs(probeWidth) > 1e-6 ? std::fabs(TextWidth() / probeWidth) : 1;
    }
    return scale < 1e-6 ? 1 : scale;
}

void TkwHPGLReader::DoLB() {
    std::string label;
    while (!AtEnd()) {
        const uint8_t c = NextByte();
        if (c == FLblTerm) break;
        label += char(c);
    }
    // A pen that moved since the last label starts a new line origin; otherwise this label
    // continues the old one and a carriage return goes back to where that began.
    if (std::fabs(FTextPos.PenPos.X - FPenPos.X) > 1e-9 ||
        std::fabs(FTextPos.PenPos.Y - FPenPos.Y) > 1e-9)
        FTextPos.Point = FTextPos.PenPos = FPenPos;
    std::string_view rest(label);
    while (!rest.empty()) {
        const size_t brk = rest.find_first_of("\r\n");
        if (brk == 0) {
            if (rest.front() == '\r')
                FPenPos.X = FTextPos.Point.X;
            else
                FPenPos.Y = FTextPos.Point.Y;
            rest.remove_prefix(1);
            // Keeping the remembered pen in step stops the next label from taking this move for a
            // new start.
            FTextPos.PenPos = FPenPos;
        } else {
            // With no line break left brk is npos, and substr then takes the whole rest.
            const std::string_view piece = rest.substr(0, brk);
            rest.remove_prefix(piece.size());
            EmitLabel(piece);
        }
    }
}

void TkwHPGLReader::EmitLabel(std::string_view Piece) {
    std::string text;
    for (const char c : Piece)
        if (uint8_t(c) >= 32) text += c;
    // A piece with nothing but spaces and control codes makes no entity and leaves the pen where
    // it is.
    if (text.find_first_not_of(' ') == std::string::npos) return;
    TkwDXFText* label = LabelText(text, TextHeight(), TextScale());
    // The conversion writes to its last argument, so it gets a copy and FPenPos stays as it was.
    TFPoint pen = FPenPos;
    const TFPoint at = PlotToDrawing(false, FPenPos, pen);
    label->SetPoint(at);
    label->SetPoint1({at.X + label->Font().Width() * double(text.size()), at.Y, 0});
    AddEntity(label);
    // The box is taken after AddEntity has loaded the text but before it is rotated, so its width
    // is the length along the baseline. The second load below brings the text up to date with its
    // rotation.
    const TFRect box = label->Box();
    label->SetRotation(float(FRotation + FTextRotation));
    FDXFConverter->Loads(label);
    const double advance = (box.Right - box.Left) * 40;
    const double angle = FTextRotation * std::numbers::pi / 180;
    FPenPos.X += advance * std::cos(angle);
    FTextPos.PenPos = FPenPos;
    FTextPos.Point.Y = FPenPos.Y + advance * std::sin(angle);
}

// Moves the pen by character cells, measured on a "Q" in the current size. Two parameters are
// spaces and lines; none means one line down and back to the line's start; any other count does
// nothing.
void TkwHPGLReader::DoCP() {
    ReadParameters(false);
    TkwDXFText* probe = LabelText("Q", TextHeight(), TextScale());
    FDXFConverter->Loads(probe);
    const TFRect box = probe->Box();
    FDXFConverter->DropObject(probe);
    const double cellWidth = std::fabs(box.Right - box.Left);
    const double cellHeight = std::fabs(box.Top - box.Bottom);
    double factor = 40, spaces = 0, lines = 0;
    const bool lineFeed = ParamCount() == 0;
    if (lineFeed) {
        // A plain line feed uses a larger factor than counted lines: a cell 3 high moves the pen
        // by 204 instead of 120.
        factor = 68;
        lines = -1;
    } else if (ParamCount() == 2) {
        spaces = Param(0);
        lines = Param(1);
    } else {
        return;
    }
    const double dx = factor * spaces * cellWidth, dy = factor * lines * cellHeight;
    const double angle = FTextRotation * std::numbers::pi / 180;
    // The offset is turned into the label direction: at 90 degrees a dx of 100 moves the pen 100
    // up and not to the right.
    const TFPoint target{FPenPos.X + std::cos(angle) * dx - std::sin(angle) * dy,
                         FPenPos.Y + std::cos(angle) * dy + std::sin(angle) * dx, 0};
    PlotToDrawing(false, target, FPenPos);
    if (lineFeed) {
        FTextPos.Point.Y = FPenPos.Y;
        FPenPos.X = FTextPos.Point.X;
    }
}

}  // namespace ravlin
