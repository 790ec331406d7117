#pragma once
// Drawing version conversion: the file views' menu "Convert DWG/DXF/DWF to DWG/DXF/DWF" and
// the Tools menu's "Convert DWG/DXF/DWF" convert the selected drawings through quorvex, the
// converter library in the program folder, loaded by its full path for each command and freed
// afterwards. Both menus show only while the library is there.
//
// A conversion never writes its target directly: the library writes a new file of a unique
// name beside it, which takes the target's place in one rename once the library answered
// success and the file holds what it wrote. A failed conversion leaves every file as it was and
// is reported.
#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "filemanager/quorvex/Quorvex.h"

class QMenu;

namespace qeldesk {

class Tfrv;

// The library's file name in the program folder.
inline constexpr const char* kQuorvexLibrary = "libquorvex.so";

// One file to convert: the source, the file the result takes the place of (the source itself
// when the format stays), and whether it goes through the DWF call.
struct TConversionJob {
    std::string Source;
    std::string Target;
    bool FromDwf = false;
};

// The conversion of a file into the format; none for a file the format's command skips.
std::optional<TConversionJob> ConversionJob(const std::string& path, quorvex::TTargetFormat format);
// Runs the call for the job and puts its result in the target's place; empty when done, else
// why not.
std::string ConvertFile(TQuorvexConvert convert, const TConversionJob& job, int32_t code);

class TVersionConversion : public QObject {
    Q_OBJECT
public:
    // Adds the menu to the file views' menu and the Tools item's items, both hidden.
    explicit TVersionConversion(Tfrv& window);

    // Shows both menus when the library is in the program folder.
    void ShowWhenPresent();
    // Converts the selected files into the format and version of the code.
    void ConvertSelection(quorvex::TTargetFormat format, int32_t code);
    // The Tools item: tells when nothing is selected.
    void ConvertDWGDXFDWF1Click();
    QMenu* ConvertTo1() const { return FConvertTo1; }

private:
    void FillMenu(QMenu& menu);

    Tfrv& FWindow;
    QMenu* FConvertTo1 = nullptr;
};

}  // namespace qeldesk
