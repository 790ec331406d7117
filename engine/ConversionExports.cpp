// fEMFtoCAD, PDFtoCAD, convertplttodxf, convertplt and convertPDF with their C forms: metafiles,
// PDF files and plot files saved as drawings, by the engine's writers or the converter library.
#include "engine/ConversionExports.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include "CAD/export/CADtoDXF.h"
#include "CAD/export/metafile/MetafileExport.h"
#include "CAD/model/Converter.h"
#include "CAD/pictures/HpglImage.h"
#include "engine/EngineStart.h"
#include "engine/Exports.h"
#include "engine/PdfConversion.h"
#include "platform/core/Exception.h"
#include "platform/core/FileNames.h"
#include "platform/core/TemporaryFolder.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

// What mirtane exports: strings in UTF-16, a non-zero answer for success.
using TscConvertFile = int32_t (*)(const char16_t* ASrc, const char16_t* ADst,
                                   const char16_t* AFormat, double AFactor, int32_t AColors,
                                   int32_t AResolution);
using TscPDFToCAD = int32_t (*)(const char16_t* ASrc, int32_t APage, const char16_t* AFormat,
                                const char16_t* ADst);
using TscSetProperty = int32_t (*)(int32_t AProperty, int32_t AValue);

struct TConverterLibrary {
    TLibraryHandle Handle;
    TscConvertFile scConvertFile = nullptr;
    TscPDFToCAD scPDFToCAD = nullptr;
    TscSetProperty scSetProperty = nullptr;
};

std::mutex ConverterLock;

TConverterLibrary& ConverterLibrary() {
    static TConverterLibrary library{OpenOutsideLibrary(DefaultConverterLibrary())};
    return library;
}

// The function the member names, looked up when first needed.
template <class F>
F BindConverterFunction(F TConverterLibrary::*AFunction, const char* AName) {
    const std::lock_guard lock(ConverterLock);
    TConverterLibrary& library = ConverterLibrary();
    if (!library.Handle) throw platform::Exception("Error: Cannot find mirtane.dll");
    F& function = library.*AFunction;
    if (!function) function = reinterpret_cast<F>(dlsym(library.Handle.get(), AName));
    if (!function)
        throw platform::Exception("Error loading function: \"" + std::string(AName) + "\"");
    return function;
}

// What a target was before an outside call, to tell whether the call wrote it.
class TTargetWatch {
public:
    explicit TTargetWatch(const std::string& AFileName) : FFileName(AFileName) {
        FExisted = ::stat(FFileName.c_str(), &FBefore) == 0;
    }

    // A non-empty file that was not there before, or has changed since.
    bool Written() const {
        struct stat now {};
        if (::stat(FFileName.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_size == 0)
            return false;
        return !FExisted || now.st_ino != FBefore.st_ino || now.st_size != FBefore.st_size ||
               now.st_mtim.tv_sec != FBefore.st_mtim.tv_sec ||
               now.st_mtim.tv_nsec != FBefore.st_mtim.tv_nsec ||
               now.st_ctim.tv_sec != FBefore.st_ctim.tv_sec ||
               now.st_ctim.tv_nsec != FBefore.st_ctim.tv_nsec;
    }

    // Raises when the call failed or wrote nothing; what a failed call left where there was no
    // file before goes.
    void Check(bool ASucceeded, const std::string& ASource) const {
        if (ASucceeded && Written()) return;
        if (!FExisted) {
            std::error_code ec;
            std::filesystem::remove(FFileName, ec);
        }
        if (!ASucceeded) throw platform::Exception("Error: Cannot convert \"" + ASource + "\"");
        throw platform::Exception("Error: \"" + FFileName + "\" was not written");
    }

private:
    std::string FFileName;
    struct stat FBefore {};
    bool FExisted = false;
};

void SetConverterProperty(int32_t AProperty, int32_t AValue) {
    const TscSetProperty set =
        BindConverterFunction(&TConverterLibrary::scSetProperty, "scSetProperty");
    if (!set(AProperty, AValue))
        throw platform::Exception("Error: Cannot set property " + std::to_string(AProperty));
}

// A metafile saved as DXF or DWG by the target's extension.
void SaveMetafileAs(const std::string& AMetafile, const std::string& ADst, double AScale) {
    StartEngine();
    TkwDXFExport exporter;
    exporter.SetScale(AScale);
    exporter.SetVersion(acR2004);
    exporter.LoadFromFile(AMetafile);
    exporter.SaveToFile(ADst);
}

// Whether any page of the plot holds an entity: the plot reader passes over what it does not
// know, so a file of anything else reads as an empty plot.
bool DrawsAnything(const TkwDXFConverter& AConverter) {
    for (int32_t i = 0, n = AConverter.LayoutsCount(); i < n; ++i)
        if (const TkwDXFEntity* layout = AConverter.GetLayout(i); layout && layout->Count() > 0)
            return true;
    return false;
}

// A folder of this call alone, removed with what is in it.
struct TCallFolder {
    std::string Path = platform::MakePrivateTemporaryFolder("ravlin-pdf");
    ~TCallFolder() {
        std::error_code ec;
        if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
};

std::string Text(const char* AValue) {
    return AValue ? AValue : "";
}

std::u16string Utf16(const std::string& AValue) {
    return platform::Utf8ToUtf16(AValue);
}

}  // namespace

std::string DefaultConverterLibrary() {
    return LibraryFolder() + "/libmirtane.so";
}

void LoadConverterLibrary(const std::string& APath) {
    const std::lock_guard lock(ConverterLock);
    ConverterLibrary() = TConverterLibrary{OpenOutsideLibrary(APath)};
}

}  // namespace ravlin

using namespace ravlin;

void fEMFtoCAD(const char* src, const char* dst) {
    try {
        SaveMetafileAs(Text(src), Text(dst), 1.0 / 21600);
    } catch (...) {
        // The writer leaves no file behind a failed save.
    }
}

bool PDFtoCAD(const std::string& pdfDll, const std::string& src, const std::string& dst,
              int32_t mode) {
    try {
        const TCallFolder folder;
        if (folder.Path.empty()) return false;
        const std::string emf = folder.Path + "/" + platform::ExtractFileBaseName(dst) + ".emf";
        // A bare name is looked for in ravlin's own folder only.
        const std::string library = pdfDll.starts_with('/')
                                        ? pdfDll
                                        : LibraryFolder() + "/" + platform::ExtractFileName(pdfDll);
        if (!SavePdfToEmf(library, src, emf, mode)) return false;
        const TTargetWatch target(dst);
        SaveMetafileAs(emf, dst, 1.0 / 10000);
        return target.Written();
    } catch (...) {
        return false;
    }
}

bool fPDFtoCAD(const char* pdfDll, const char* src, const char* dst, int32_t unused) {
    (void)unused;
    return PDFtoCAD(Text(pdfDll), Text(src), Text(dst), 1);
}

bool convertplttodxf(const std::string& src, const std::string& dst) {
    try {
        StartEngine();
        TkwHPGLImage image;
        image.LoadFromFile(src);
        if (!image.Converter() || !DrawsAnything(*image.Converter())) return false;
        TkwCADtoDXF writer(&image);
        writer.SetVersion(acR2000);
        writer.SaveToFile(dst);
        return true;
    } catch (...) {
        return false;
    }
}

bool fconvertplttodxf(const char* src, const char* dst) {
    return convertplttodxf(Text(src), Text(dst));
}

void convertplt(const std::string& src, const std::string& dst, const std::string& format,
                float factor) {
    const TscConvertFile convert =
        BindConverterFunction(&TConverterLibrary::scConvertFile, "scConvertFile");
    const TTargetWatch target(dst);
    const int32_t done =
        convert(Utf16(src).c_str(), Utf16(dst).c_str(), Utf16(format).c_str(), factor, 24, 300);
    target.Check(done != 0, src);
}

void fconvertplt(const char* src, const char* dst, const char* format, float factor) {
    try {
        SetConverterProperty(16, 1);
        convertplt(Text(src), Text(dst), Text(format), factor);
    } catch (...) {
    }
}

void convertPDF(const std::string& src, const std::string& dst, const std::string& format,
                int32_t unused) {
    (void)unused;
    const TscPDFToCAD convert = BindConverterFunction(&TConverterLibrary::scPDFToCAD, "scPDFToCAD");
    if (format == "DWF") {
        SetConverterProperty(19, 1);
        SetConverterProperty(20, 10000);
    }
    const TTargetWatch target(dst);
    const int32_t done = convert(Utf16(src).c_str(), 0, Utf16(format).c_str(), Utf16(dst).c_str());
    target.Check(done != 0, src);
}

void fconvertPDF(const char* src, const char* dst, const char* format, int32_t unused) {
    try {
        convertPDF(Text(src), Text(dst), Text(format), unused);
    } catch (...) {
    }
}
