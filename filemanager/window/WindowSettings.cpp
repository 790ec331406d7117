/*
 * Moves the window's settings between the settings file and memory. One table of section, key and
 * member drives both the reading and the writing of the look, so a row added there is handled in
 * both directions. The kept paths and tool buttons go key by key instead. Reading fills the
 * members without a signal, while SetLook replaces the look and announces it.
 */
#include "filemanager/window/WindowSettings.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include "platform/core/IniFile.h"

namespace qeldesk {

namespace {

// The top byte FF tells a system colour from a $00BBGGRR value, whose top byte is 0; as int32_t
// these are negative.
constexpr int32_t clBtnFace = int32_t(0xFF00000F), clWindow = int32_t(0xFF000005),
                  clWindowText = int32_t(0xFF000008);

// The family a font name is drawn with: an alias such as "Sans Serif" becomes the font it
// stands for, so the name kept is the one the font box can show.
std::string DrawnFamily(const std::string& name) {
    QString family = QString::fromStdString(name);
    // The lookup is exact and respects case, so "arial" goes on to QFontInfo where only "Arial" is
    // installed. Both calls need the GUI application object to exist.
    if (QFontDatabase::families().contains(family)) return name;
    return QFontInfo(QFont(family)).family().toStdString();
}

// The look's keys, in the order they are written; a font name's default is the list's font.
struct TLookKey {
    const char* Section;
    const char* Key;
    // Exactly one of the three member pointers is set in a row. Color is tested first, then Flag,
    // and Font is used unchecked, so a row with none would go through a null member pointer.
    // Default counts for colours only; flags default to false.
    int32_t TViewLook::*Color = nullptr;
    bool TViewLook::*Flag = nullptr;
    std::string TViewLook::*Font = nullptr;
    int32_t Default = 0;
};

// Colours read as $00BBGGRR: 0x00808000 is blue 80, green 80, red 0, a teal.
const TLookKey LookKeys[] = {
    {"Colors", "IMBackGround", &TViewLook::IMBackGround, nullptr, nullptr, clBtnFace},
    {"Colors", "IMTextHighLight", &TViewLook::IMTextHighLight, nullptr, nullptr, 0x00FFFFFF},
    {"Colors", "IMHighLight", &TViewLook::IMHighLight, nullptr, nullptr, 0x00808000},
    {"Colors", "LstBackGround", &TViewLook::LstBackGround, nullptr, nullptr, clWindow},
    {"Fonts", "ImgFontname", nullptr, nullptr, &TViewLook::ImgFontName},
    {"Fonts", "ImgFontColor", &TViewLook::ImgFontColor, nullptr, nullptr, clWindowText},
    {"Fonts", "ImgFontBold", nullptr, &TViewLook::ImgFontBold},
    {"Fonts", "LstFontname", nullptr, nullptr, &TViewLook::LstFontName},
    {"Fonts", "LstFontColor", &TViewLook::LstFontColor, nullptr, nullptr, clWindowText},
    {"Fonts", "LstFontBold", nullptr, &TViewLook::LstFontBold},
    {"Colors", "ListHotTracking", nullptr, &TViewLook::ListHotTracking},
    {"Colors", "ListGridLines", nullptr, &TViewLook::ListGridLines},
};

}  // namespace

void TWindowSettings::ReadLook(const platform::TIniFile& ini, const std::string& listFont) {
    for (const TLookKey& k : LookKeys) {
        if (k.Color)
            FLook.*k.Color = ini.ReadColor(k.Section, k.Key, k.Default);
        else if (k.Flag)
            FLook.*k.Flag = ini.ReadBool(k.Section, k.Key, false);
        else
            FLook.*k.Font = DrawnFamily(ini.ReadString(k.Section, k.Key, listFont));
    }
}

void TWindowSettings::WriteLook(platform::TIniFile& ini) const {
    for (const TLookKey& k : LookKeys) {
        if (k.Color)
            ini.WriteColor(k.Section, k.Key, FLook.*k.Color);
        else if (k.Flag)
            ini.WriteBool(k.Section, k.Key, FLook.*k.Flag);
        else
            ini.WriteString(k.Section, k.Key, FLook.*k.Font);
    }
}

void TWindowSettings::SetLook(const TViewLook& look) {
    // Stored before the signal, so a slot that calls Look() already gets the new values. An
    // unchanged look is signalled too.
    FLook = look;
    emit LookChanged();
}

void TWindowSettings::ReadKept(const platform::TIniFile& ini) {
    FVolo = ini.ReadString("Applications", "Volo", "");
    FPcpDir = ini.ReadString("Files", "PcpDir", "");
    FPcpFile = ini.ReadString("Files", "PcpFile", "");
    // Emptied first, so a second read replaces the buttons instead of appending to them.
    FToolButtons.clear();
    for (const auto& [key, value] : ini.ReadSectionValues("buttons")) FToolButtons.push_back(value);
}

void TWindowSettings::WriteKept(platform::TIniFile& ini) const {
    // Renumbered from 1, whatever keys the file had.
    ini.EraseSection("Buttons");
    for (size_t i = 0; i < FToolButtons.size(); ++i)
        ini.WriteString("buttons", platform::NumberedKey("b", static_cast<int64_t>(i + 1)),
                        FToolButtons[i]);
    ini.WriteString("Applications", "Volo", FVolo);
    // An empty path writes nothing and leaves a key already in the file alone, whereas Volo is
    // written even when empty.
    if (!FPcpDir.empty()) ini.WriteString("Files", "PcpDir", FPcpDir);
    if (!FPcpFile.empty()) ini.WriteString("Files", "PcpFile", FPcpFile);
}

}  // namespace qeldesk

#include "moc_WindowSettings.cpp"
