/*
 * Fills the conversion menus and carries out the command behind each item. An item hands its
 * target format and version code to ConvertSelection, which opens the library and goes through the
 * selected names one by one. For each file ConversionJob decides whether it is converted and where
 * the result goes, and ConvertFile runs the library call and answers with an empty text or the
 * reason it failed. The reasons are gathered and shown in one message once the folder view is
 * brought up to date.
 */
#include "filemanager/window/VersionConversion.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <vector>

#include "filemanager/common/FileRecords.h"
#include "filemanager/common/ProgramUtils.h"
#include "filemanager/window/MainWindow.h"
#include "filemanager/window/WaitCursor.h"
#include "platform/ui/Dialogs.h"

namespace qeldesk {

namespace fs = std::filesystem;
using quorvex::TTargetFormat;

namespace {

// The submenus in menu order, each with the extension its targets get.
struct TFormatMenu {
    TTargetFormat Format;
    const char* Caption;
    const char* Name;
    const char* Extension;
};
constexpr TFormatMenu kFormatMenus[] = {
    {TTargetFormat::Dwg, "to DWG ", "R200720081", ".DWG"},
    {TTargetFormat::Dxf, "to DXF", "R200720082", ".DXF"},
    {TTargetFormat::Dwf, "to DWF", "Ver421", ".DWF"},
};

const TFormatMenu& FormatMenu(TTargetFormat format) {
    for (const TFormatMenu& menu : kFormatMenus)
        if (menu.Format == format) return menu;
    return kFormatMenus[0];
}

// What the library's answers mean to the user.
struct TResultText {
    int32_t Result;
    const char* Text;
};
constexpr TResultText kResultTexts[] = {
    {quorvex::crBadArguments, "the converter was given no file"},
    {quorvex::crUnsupportedVersion, "the converter cannot write this version"},
    {quorvex::crUnsupportedSource, "the converter cannot read this file"},
    {quorvex::crReadFailed, "the file could not be read"},
    {quorvex::crWriteFailed, "the converted file could not be written"},
};

std::string ResultText(int32_t result) {
    for (const TResultText& row : kResultTexts)
        if (row.Result == result) return row.Text;
    return "the converter answered " + std::to_string(result);
}

void RemoveQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

using TLibrary = std::unique_ptr<void, int (*)(void*)>;

}  // namespace

std::optional<TConversionJob> ConversionJob(const std::string& path, TTargetFormat format) {
    const fs::path source(path);
    const std::string ext = UpperExtension(source.filename().native());
    // DWF files are converted into drawings, never into DWF again.
    const bool dwf = ext == ".DWF";
    // DWG and DXF sources go to any of the three formats, DWF only to DWG or DXF; another
    // extension yields no job.
    if (ext != ".DWG" && ext != ".DXF" && !(dwf && format != TTargetFormat::Dwf)) return {};
    const std::string targetExt = FormatMenu(format).Extension;
    // Target starts as the source's own path: "a.dwg" to DWG stays "a.dwg" with its spelling,
    // while "a.dxf" to DWG becomes "a.DWG".
    TConversionJob job{path, path, dwf};
    // A file that keeps its format is converted in place.
    if (ext != targetExt) job.Target = fs::path(source).replace_extension(targetExt).native();
    return job;
}

std::string ConvertFile(TQuorvexConvert convert, const TConversionJob& job, int32_t code) {
    // A name no other file has, beside the target and with its extension.
    const fs::path target(job.Target);
    const std::string ext = target.extension().native();
    // For "/d/a.DWG" this gives "/d/.a.XXXXXX.DWG". The target's own folder keeps both names on
    // one file system, without which the rename below could not work.
    std::string temp =
        (target.parent_path() / ("." + target.stem().native() + ".XXXXXX" + ext)).native();
    // mkstemps replaces the six X in temp itself and needs the length of what follows them, 4 for
    // ".DWG". It also creates the file, so the name is taken from here on.
    const int fd = mkstemps(temp.data(), static_cast<int>(ext.size()));
    if (fd < 0) return "no new file can be made in its folder";
    ::close(fd);
    const int32_t result = convert(job.Source.c_str(), temp.c_str(), code);
    std::error_code ec;
    // Made empty above, so a file with something in it is what this call wrote.
    const bool written = fs::is_regular_file(temp, ec) && fs::file_size(temp, ec) > 0 && !ec;
    // Success needs both the answer and a file with content; otherwise the new file is removed,
    // and the target has not been touched yet.
    if (result != quorvex::crConverted || !written) {
        RemoveQuietly(temp);
        return result != quorvex::crConverted ? ResultText(result) : "the converter wrote nothing";
    }
    // mkstemps makes the file accessible to its owner alone, so it takes over the source's
    // permissions. A failure here does not stop the conversion: the rename sets ec anew.
    fs::permissions(temp, fs::status(job.Source, ec).permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) {
        RemoveQuietly(temp);
        return "it could not take the place of " + target.filename().native() + ": " + ec.message();
    }
    return {};
}

TVersionConversion::TVersionConversion(Tfrv& window) : QObject(&window), FWindow(window) {
    FConvertTo1 = new QMenu("Convert DWG/DXF/DWF to DWG/DXF/DWF", FWindow.pupView);
    FConvertTo1->setObjectName("ConvertTo1");
    FillMenu(*FConvertTo1);
    FWindow.pupView->addMenu(FConvertTo1)->setVisible(false);
    // The Tools item holds the same items; clicked itself it only checks the selection.
    QAction* tools = FWindow.Action(MainAction::ConvertDWGDXFDWF1);
    auto* toolsMenu = new QMenu(&FWindow);
    FillMenu(*toolsMenu);
    tools->setMenu(toolsMenu);
    tools->setEnabled(true);
    connect(tools, &QAction::triggered, this, &TVersionConversion::ConvertDWGDXFDWF1Click);
}

void TVersionConversion::FillMenu(QMenu& menu) {
    for (const TFormatMenu& format : kFormatMenus) {
        QMenu* sub = menu.addMenu(format.Caption);
        sub->setObjectName(format.Name);
        for (const quorvex::TVersionCode& row : quorvex::kVersionCodes) {
            if (row.Format != format.Format) continue;
            QAction* item = sub->addAction(row.Caption);
            // Format and code are copied into the lambda because the loop variables are gone when
            // the item is clicked. With this as the context the connection ends with the object.
            connect(item, &QAction::triggered, this,
                    [this, f = row.Format, code = row.Code] { ConvertSelection(f, code); });
        }
    }
}

void TVersionConversion::ShowWhenPresent() {
    const bool present = PathExists(FWindow.ProgramDir() + kQuorvexLibrary);
    FConvertTo1->menuAction()->setVisible(present);
    FWindow.Action(MainAction::ConvertDWGDXFDWF1)->setVisible(present);
}

void TVersionConversion::ConvertDWGDXFDWF1Click() {
    if (FWindow.SelectedNames().empty()) platform::ShowMessage(" Nothing to onvert", &FWindow);
}

void TVersionConversion::ConvertSelection(TTargetFormat format, int32_t code) {
    const std::vector<std::string> names = FWindow.SelectedNames();
    if (names.empty()) {
        platform::ShowMessage(" Nothing to onvert", &FWindow);
        return;
    }
    // By its full path only: never a library of that name found elsewhere.
    const std::string path = FWindow.ProgramDir() + kQuorvexLibrary;
    // A path that does not begin with a slash is not opened, since dlopen would search its own
    // places for a bare name. The pointer closes the library when this function returns, so the
    // two calls below must not be kept beyond it.
    TLibrary library(path.front() == '/' ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr,
                     &dlclose);
    const auto dwg2dwg =
        library ? reinterpret_cast<TQuorvexConvert>(dlsym(library.get(), "DWG2DWG")) : nullptr;
    const auto dwf2dwg =
        library ? reinterpret_cast<TQuorvexConvert>(dlsym(library.get(), "DWF2DWG")) : nullptr;
    if (!dwg2dwg || !dwf2dwg) {
        platform::MessageDlg("Problem with loading quorvex.dll", platform::mtError,
                             {platform::mbOK}, &FWindow);
        return;
    }
    std::string failures;
    {
        // The block ends the wait cursor before a message can appear.
        const TWaitCursor wait;
        const std::string folder = FWindow.CurrentFolder();
        for (const std::string& name : names) {
            std::error_code ec;
            // Folders and names that no longer exist are passed over without a report, as are
            // files that get no job.
            if (!fs::is_regular_file(folder + name, ec)) continue;
            const std::optional<TConversionJob> job = ConversionJob(folder + name, format);
            if (!job) continue;
            const std::string failed = ConvertFile(job->FromDwf ? dwf2dwg : dwg2dwg, *job, code);
            // One failed file does not stop the rest; its reason gets a line of its own.
            if (!failed.empty()) failures += "\n" + name + ": " + failed;
        }
    }
    if (!FWindow.RefreshFolderChanges(FWindow.CurrentFolder()))
        FWindow.LoadFolder(FWindow.CurrentFolder());
    if (!failures.empty())
        platform::MessageDlg("Not converted:" + failures, platform::mtError, {platform::mbOK},
                             &FWindow);
}

}  // namespace qeldesk

#include "moc_VersionConversion.cpp"
