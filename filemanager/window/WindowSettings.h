#pragma once
// The settings of the window that other parts only read: the look of the file list and the
// thumbnails as the Options set it, the program paths kept for later features and the tool
// buttons. Read with the window and written back as they were read, in the settings file's
// forms ($00BBGGRR colours, Booleans 1 and 0).
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

namespace qeldesk {

// The colours are settings colours: a system colour or $00BBGGRR.
struct TViewLook {
    int32_t IMBackGround = 0, IMTextHighLight = 0, IMHighLight = 0;
    int32_t LstBackGround = 0;
    bool ListHotTracking = false, ListGridLines = false;
    std::string ImgFontName, LstFontName;
    int32_t ImgFontColor = 0, LstFontColor = 0;
    bool ImgFontBold = false, LstFontBold = false;
};

class TWindowSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The sections "Colors" and "Fonts"; a font not named is listFont.
    void ReadLook(const platform::TIniFile& ini, const std::string& listFont);
    void WriteLook(platform::TIniFile& ini) const;
    const TViewLook& Look() const { return FLook; }
    // The views show a new look at once.
    void SetLook(const TViewLook& look);

    // "Volo" of "Applications", "PcpDir" and "PcpFile" of "Files", and the tool buttons of
    // "buttons" in the order of the file.
    void ReadKept(const platform::TIniFile& ini);
    void WriteKept(platform::TIniFile& ini) const;
    const std::vector<std::string>& ToolButtons() const { return FToolButtons; }
    void SetToolButtons(std::vector<std::string> buttons) { FToolButtons = std::move(buttons); }

signals:
    void LookChanged();

private:
    TViewLook FLook;
    std::string FVolo, FPcpDir, FPcpFile;
    std::vector<std::string> FToolButtons;
};

}  // namespace qeldesk
