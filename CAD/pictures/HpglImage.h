#pragma once
// The image of HP-GL and HP-GL/2 plot files: loading converts the whole plot into the image's
// own plot drawing (millimetres, one layout a page), drawn like any other drawing. Registered as
// the picture format of the 18 plot extensions.
#include <cstdint>

#include "CAD/model/FileExtensionRegistry.h"
#include "CAD/render/FormatImageBases.h"

namespace ravlin {

class TkwHPGLImage : public TkwVectorImage {
public:
    // An empty plot drawing; the paper A4 upright until a load says otherwise.
    TkwHPGLImage();

    // Reads the rest of the stream as a plot file, plain or gzip-packed. A load inside another
    // image's load on this thread (an external reference) leaves that load alone.
    void LoadFromStream(platform::TStream& Stream) override;
    void Assign(const platform::TGraphic* Source) override;
    void ApplyExtents(const TFRect& ABox, bool AIsDefinedSpace) override;
    TkwMeasurement Measurement() const override { return {duMM, auNone}; }
    void SetDefaultViewModePlotSettings() override;
    TFPoint CommonToInternalUnits(const TFPoint& P) const override {
        return ConvertMMToHPGLSteps(P);
    }
    TFPoint InternalToCommonUnits(const TFPoint& P) const override {
        return ConvertHPGLStepsToMM(P);
    }

    // A point of the current layout's box as millimetres on the paper, and back.
    TFPoint ConvertHPGLStepsToMM(const TFPoint& P) const;
    TFPoint ConvertMMToHPGLSteps(const TFPoint& P) const;

    // Paper size in hundredths of a millimetre.
    int32_t MMWidth() const { return FMMWidth < 0 ? -FMMWidth : FMMWidth; }
    int32_t MMHeight() const { return FMMHeight < 0 ? -FMMHeight : FMMHeight; }
    // Whether a PS instruction of the file sets the paper.
    bool UsePSInstruction() const { return FUsePSInstr; }
    void SetUsePSInstruction(bool Value);
    // The plot size the last load left, in plotter units.
    const TFPoint& Page() const { return FPage; }

    // The clipboard format "Belmarsk HPGL Image".
    static uint16_t ClipboardFormat();
    // The class the drawing's extension registry makes plot images by.
    static const TkwImageClass& ImageClass();

private:
    void UpdatePaperSize();
    void DoProgress(uint8_t Stage, int64_t Done, int64_t Count);

    TFPoint FPage{8128, 10160, 0};
    int32_t FMMWidth = 21000;
    int32_t FMMHeight = 29200;
    bool FUsePSInstr = false;
    uint16_t FCBFormat;
};

// What the library does once at start for plot files: the clipboard format, the 18 extensions
// as picture formats ("HPGL/2 image") and in the drawing's extension registry. Calling it
// again changes nothing, also when another format took a plot extension since.
void RegisterHpglImageFormat();
// Takes the picture formats back (the extension registry keeps its entries); the next
// registration runs again.
void UnregisterHpglImageFormat();

}  // namespace ravlin
