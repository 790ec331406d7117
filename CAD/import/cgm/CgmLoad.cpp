/*
 * Reads a CGM metafile, binary or clear text, and drives its conversion into drawing entities.
 * LoadFromStream picks a reader, resets the loader's state and calls RunLoop, which looks up a
 * handler for each element and then jumps to the element's end. The handlers share FReader, whose
 * precisions and modes are set by earlier elements and used to decode later ones, so elements must
 * run in file order. A defaults replacement runs the same loop on a nested reader that stands in
 * for FReader meanwhile. After the loop, waiting text, open fills and inserts are completed even
 * if reading failed.
 */
#include "CAD/import/cgm/CgmLoad.h"

#include <algorithm>
#include <array>

#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlParser.h"
#include "CAD/import/cgm/CgmDecompress.h"
#include "CAD/import/cgm/CgmElements.h"
#include "CAD/import/cgm/CgmReaderBin.h"
#include "CAD/import/cgm/CgmReaderStr.h"
#include "CAD/import/cgm/CgmSeismic.h"
#include "CAD/model/Converter.h"
#include "CAD/model/Entity.h"
#include "CAD/model/Layouts.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/Vertices.h"
#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

namespace ravlin {

namespace {

// Pairs an element's code with its handler, so that the list below can be written by class and id
// while lookups go by index.
struct TkwCgmHandlerEntry {
    uint8_t Class, Id;
    void (TkwCGMLoader::*Handler)();
};

}  // namespace

// Tries the bytes as binary and falls back to clear text. They count as binary if, after leading
// no-op elements, the first header is element 1 of the table and data follows it. The result is
// never null, even for bytes that are no metafile; LoadFromStream finds that out by counting known
// elements.
std::unique_ptr<TkwCGMReader> MakeCgmReader(std::vector<uint8_t> ABytes) {
    try {
        auto bin = std::make_unique<TkwCGMReaderBin>();
        // The bytes are not moved here, since the text reader needs them if this attempt fails.
        bin->InitInternalParams(ABytes);
        int32_t index = kCgmNoOpElement;
        while (bin->Position() < bin->Size()) {
            index = bin->ReadTagHeader();
            if (index != kCgmNoOpElement) break;
            bin->DoNextTag();
        }
        if (index == 1 && bin->Position() < bin->Size()) {
            // The probe has consumed headers, so the reader goes back to the start for RunLoop to
            // see every element.
            bin->SetPosition(0);
            return bin;
        }
    } catch (const platform::EReadError&) {
    }
    auto str = std::make_unique<TkwCGMReaderStr>();
    str->InitInternalParams(std::move(ABytes));
    return str;
}

// ----- the element table's handlers

const TkwCGMLoader::THandler* TkwCGMLoader::HandlerOf(int32_t AIndex) {
    // The table is built once, on first use, and has a slot for each index from 0 to 171, the
    // no-op included. The pointers handed out stay valid because it is static.
    static const std::array<THandler, kCgmElementCount + 1> handlers = [] {
        static constexpr TkwCgmHandlerEntry kHandlers[] = {
            {0, 1, &TkwCGMLoader::DoBeginMetafile},
            {0, 3, &TkwCGMLoader::DoBeginPicture},
            {0, 4, &TkwCGMLoader::DoBeginPictureBody},
            {0, 8, &TkwCGMLoader::DoBeginFigure},
            {0, 9, &TkwCGMLoader::DoEndFigure},
            {0, 19, &TkwCGMLoader::DoBeginTileArray},
            {0, 20, &TkwCGMLoader::DoEndTileArray},
            {1, 1, &TkwCGMLoader::DoMetafileVersion},
            {1, 2, &TkwCGMLoader::DoMetafileDescription},
            {1, 3, &TkwCGMLoader::DoVDCType},
            {1, 4, &TkwCGMLoader::DoIntegerPrecision},
            {1, 5, &TkwCGMLoader::DoRealPrecision},
            {1, 6, &TkwCGMLoader::DoIndexPrecision},
            {1, 7, &TkwCGMLoader::DoColourPrecision},
            {1, 8, &TkwCGMLoader::DoColourIndexPrecision},
            {1, 9, &TkwCGMLoader::DoMaximumColourIndex},
            {1, 10, &TkwCGMLoader::DoColourValueExtent},
            {1, 11, &TkwCGMLoader::DoMetafileElementList},
            {1, 12, &TkwCGMLoader::DoDefaultsReplacement},
            {1, 14, &TkwCGMLoader::DoCharacterSetList},
            {1, 15, &TkwCGMLoader::DoCharacterCoding},
            {1, 16, &TkwCGMLoader::DoNamePrecision},
            {1, 13, &TkwCGMLoader::DoFontList},
            {1, 19, &TkwCGMLoader::DoColourModel},
            {2, 1, &TkwCGMLoader::DoScalingMode},
            {2, 2, &TkwCGMLoader::DoColourSelectionMode},
            {2, 3, &TkwCGMLoader::DoLineWidthMode},
            {2, 4, &TkwCGMLoader::DoMarkerSizeMode},
            {2, 5, &TkwCGMLoader::DoEdgeWidthMode},
            {2, 6, &TkwCGMLoader::DoVDCExtent},
            {2, 7, &TkwCGMLoader::DoBackgroundColour},
            {2, 17, &TkwCGMLoader::DoLineEdgeTypeDefinition},
            {2, 18, &TkwCGMLoader::DoHatchStyleDefinition},
            {3, 1, &TkwCGMLoader::DoVDCIntegerPrecision},
            {3, 2, &TkwCGMLoader::DoVDCRealPrecision},
            {3, 5, &TkwCGMLoader::DoClipRectangle},
            {3, 6, &TkwCGMLoader::DoClipIndicator},
            {3, 10, &TkwCGMLoader::DoNewRegion},
            {4, 1, &TkwCGMLoader::DoPolyline},
            {4, 2, &TkwCGMLoader::DoDisjointPolyline},
            {4, 3, &TkwCGMLoader::DoPolymarker},
            {4, 4, &TkwCGMLoader::DoText},
            {4, 5, &TkwCGMLoader::DoRestrictedText},
            {4, 6, &TkwCGMLoader::DoAppendText},
            {4, 7, &TkwCGMLoader::DoPolygon},
            {4, 8, &TkwCGMLoader::DoPolygonSet},
            {4, 9, &TkwCGMLoader::DoCellArray},
            {4, 10, &TkwCGMLoader::DoGeneralizedDrawingPrimitive},
            {4, 11, &TkwCGMLoader::DoRectangle},
            {4, 12, &TkwCGMLoader::DoCircle},
            {4, 13, &TkwCGMLoader::DoArc3Point},
            {4, 14, &TkwCGMLoader::DoArc3PointClose},
            {4, 15, &TkwCGMLoader::DoArcCentre},
            {4, 16, &TkwCGMLoader::DoArcCentreClose},
            {4, 17, &TkwCGMLoader::DoEllipse},
            {4, 18, &TkwCGMLoader::DoEllipse},
            {4, 19, &TkwCGMLoader::DoEllipse},
            {4, 21, &TkwCGMLoader::DoConnectingEdge},
            {4, 26, &TkwCGMLoader::DoPolyBezier},
            {4, 28, &TkwCGMLoader::DoBitonalTile},
            {4, 29, &TkwCGMLoader::DoTile},
            {5, 2, &TkwCGMLoader::DoLineType},
            {5, 3, &TkwCGMLoader::DoLineWidth},
            {5, 4, &TkwCGMLoader::DoLineColour},
            {5, 6, &TkwCGMLoader::DoMarkerType},
            {5, 8, &TkwCGMLoader::DoMarkerColour},
            {5, 10, &TkwCGMLoader::DoTextFontIndex},
            {5, 11, &TkwCGMLoader::DoTextPrecision},
            {5, 12, &TkwCGMLoader::DoCharacterExpansion},
            {5, 14, &TkwCGMLoader::DoTextColour},
            {5, 15, &TkwCGMLoader::DoCharacterHeight},
            {5, 16, &TkwCGMLoader::DoCharacterOrientation},
            {5, 17, &TkwCGMLoader::DoTextPath},
            {5, 18, &TkwCGMLoader::DoTextAlignment},
            {5, 19, &TkwCGMLoader::DoCharacterSetIndex},
            {5, 20, &TkwCGMLoader::DoAltCharacterSetIndex},
            {5, 22, &TkwCGMLoader::DoInteriorStyle},
            {5, 23, &TkwCGMLoader::DoFillColour},
            {5, 24, &TkwCGMLoader::DoHatchIndex},
            {5, 27, &TkwCGMLoader::DoEdgeType},
            {5, 28, &TkwCGMLoader::DoEdgeWidth},
            {5, 29, &TkwCGMLoader::DoEdgeColour},
            {5, 30, &TkwCGMLoader::DoEdgeVisibility},
            {5, 34, &TkwCGMLoader::DoColourTable},
            {5, 37, &TkwCGMLoader::DoLineCap},
            {5, 38, &TkwCGMLoader::DoLineJoin},
        };
        std::array<THandler, kCgmElementCount + 1> t{};
        // Every code listed above must exist in the element table: CgmElementByCode answers -1 for
        // others, which the cast would turn into a huge index.
        for (const TkwCgmHandlerEntry& e : kHandlers)
            t[static_cast<size_t>(CgmElementByCode(e.Class, e.Id))] = e.Handler;
        return t;
    }();
    // The unknown element, -1, is turned away here. Known elements without a handler also give
    // null, and RunLoop passes over them.
    if (AIndex < 0 || AIndex > kCgmElementCount) return nullptr;
    const THandler* h = &handlers[static_cast<size_t>(AIndex)];
    return *h ? h : nullptr;
}

// ----- the load

TkwCGMLoader::TkwCGMLoader(TkwDXFConverter& AConverter) : FConverter(AConverter) {}

TkwCGMLoader::~TkwCGMLoader() = default;

// Sets up the empty drawing's sections and its default font. If there is no STANDARD text style,
// the fonts are left as they are.
void TkwCGMLoader::PrepareDrawing(TkwDXFConverter& AConverter) {
    AConverter.InitializeSectionsBegin();
    AConverter.SetUseSHXFonts(false);
    if (auto* standard = dynamic_cast<TkwDXFStyle*>(AConverter.StyleByName("STANDARD"))) {
        standard->SetFontName("Arial");
        standard->SetPrimaryFont("Arial.ttf");
    }
}

void TkwCGMLoader::Report(TProgressStage AStage, int64_t ADone, int64_t ACount) {
    if (OnProgress) OnProgress(AStage, ADone, ACount);
}

// Errors do not leave this method as standard exceptions; they end up in FError, and what was read
// before them stays in the drawing. State is reset on each call, so one loader can serve several
// loads.
void TkwCGMLoader::LoadFromStream(platform::TStream& AStream) {
    FError = false;
    FStopLoading = false;
    FCurrentLayout = FConverter.GetLayout(0);
    FInsertVDC = FInsertClip = nullptr;
    // The matching call with false stands at the very end, which is reached because standard
    // exceptions are caught in between.
    FConverter.SetLoading(true);
    try {
        // Binary from the stream's position; clear text, failing that, from its start.
        const int64_t start = AStream.Position();
        // The clamp covers a position past the end, which gives an empty buffer instead of a
        // negative size. From position 100 of 1000, 900 bytes are read.
        std::vector<uint8_t> bytes(
            static_cast<size_t>(std::max<int64_t>(AStream.Size() - start, 0)));
        if (!bytes.empty()) AStream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        AStream.SetPosition(start);
        FReader = MakeCgmReader(std::move(bytes));
        if (FReader->GetReaderType() == crtTxt && start > 0) {
            // The text reader was first filled with the bytes from the start position on; it is
            // now filled again from the whole stream, whose position is then put back.
            AStream.SetPosition(0);
            FReader->InitInternalParams(&AStream);
            AStream.SetPosition(start);
        }
        // A read error stops RunLoop before its next element. Nested readers get the same
        // callback, so an error inside defaults ends the outer loop too.
        FReader->OnReadError = [this](TkwCGMReader*) {
            FError = true;
            FStopLoading = true;
        };
    } catch (const std::exception&) {
        FReader.reset();
        FError = true;
    }
    if (FReader) {
        FTypeEntity = cgmNone;
        FMetafileElementListSet = elDrawing;
        FProfileId.clear();
        FMetaFileName.clear();
        FMetafileVersion = 0;
        FDefaultsDepth = 0;
        FFontStyles.clear();
        FRestText = nullptr;
        FDeltaWidth = FDeltaHeight = 0;
        FCADCurvePolygon = nullptr;
        FClearHatches.clear();
        FHatchStyles.clear();
        FRegion.reset();
        FTileArray.reset();
        FSism.reset();
        // Progress is reported about every tenth of the data: for 5000 bytes the step is 500.
        // Below 10 bytes the step is 0 and every element reports.
        FUpdateProgress = FReader->Size() * 10 / 100;
        FUpdateProgressCount = 0;
        Report(psStarting, 1, FReader->Size());
        FKnownElements = 0;
        // Each stage has its own try block, so a failure while reading does not keep the finished
        // part of the drawing from being completed.
        try {
            RunLoop();
        } catch (const std::exception&) {
            FError = true;
        }
        try {
            // Waiting text comes first. An unfinished figure's region is then discarded without a
            // closing line, and its fill is loaded without an origin. ClearHatches follows because
            // such a hatch may still lack a pattern.
            if (FRestText) EmitWaitingText(cgmRestrictedText);
            FRegion.reset();
            if (FCADCurvePolygon) FinishFill(nullptr);
            ClearHatches();
        } catch (const std::exception&) {
            FError = true;
        }
        try {
            // Inserts are closed last, since the steps before may still emit entities.
            CloseInserts(true);
        } catch (const std::exception&) {
            FError = true;
        }
        // Text in which no element was found is no metafile: an empty drawing is no success.
        if (FKnownElements == 0) FError = true;
        Report(psEnding, FReader->Position(), FReader->Size());
    }
    FReader.reset();
    FConverter.SetLoading(false);
}

// Runs the elements of the current reader until its end or a read error. DoDefaultsReplacement
// calls it again from inside a handler, with another reader in FReader.
void TkwCGMLoader::RunLoop() {
    // The reference stays bound to this loop's own reader while a handler swaps FReader, so the
    // jump at the end acts on the right data.
    TkwCGMReader& r = *FReader;
    // At least two bytes must remain, so a single trailing byte is not taken for a header.
    while (r.Position() < r.Size() - 1 && !FStopLoading) {
        if (r.Position() - FUpdateProgressCount >= FUpdateProgress) {
            FUpdateProgressCount = r.Position();
            Report(psRunning, r.Position(), r.Size());
        }
        FIndexFunction = r.ReadTagHeader();
        // Unknown elements (-1) and no-ops (0) do not count, so text without a single known
        // keyword leaves the count at zero and the load fails.
        if (FIndexFunction > kCgmNoOpElement) ++FKnownElements;
        // The end is noted before anyone reads from the element, as reading moves the reader on.
        const int64_t end = r.GetTagEnd();
        if (OnElement) OnElement(FIndexFunction, r);
        if (const THandler* h = HandlerOf(FIndexFunction)) (this->*(*h))();
        // The jump holds whatever the handler consumed, so a handler may read just part of its
        // element, and an element without a handler is skipped whole.
        r.SetPosition(end);
    }
}

// ----- metafile descriptor

void TkwCGMLoader::DoBeginMetafile() {
    FMetaFileName = FReader->ReadSF();
}

void TkwCGMLoader::DoMetafileVersion() {
    FMetafileVersion = static_cast<int32_t>(FReader->ReadI());
}

// Looks for the profile name in the free text. The text is put in upper case first, so the key
// matches in any letter case and the stored name is upper case as well.
void TkwCGMLoader::DoMetafileDescription() {
    std::string text = UpperCaseAscii(FReader->ReadSF());
    // Control characters become spaces. The cast keeps bytes from 128 up out of the test where
    // char is signed and they would be negative.
    for (char& c : text)
        if (static_cast<uint8_t>(c) < 32) c = ' ';
    static constexpr std::string_view kKey = "PROFILEID:";
    const size_t at = text.find(kKey);
    if (at == std::string::npos) return;
    const size_t from = at + kKey.size();
    // The name runs from right after the colon to the next quote, so text holding PROFILEID:ABC"
    // gives ABC. Without a closing quote the earlier value stays.
    const size_t quote = text.find('"', from);
    if (quote != std::string::npos) FProfileId = text.substr(from, quote - from);
}

void TkwCGMLoader::DoVDCType() {
    FReader->ReadVDC_Type();
}
// This and the other precision handlers only change the reader's state. Numbers after the element
// are decoded with it, so skipping one would misread what follows.
void TkwCGMLoader::DoIntegerPrecision() {
    FReader->ReadI_Precision();
}
void TkwCGMLoader::DoRealPrecision() {
    FReader->ReadR_Precision();
}
void TkwCGMLoader::DoIndexPrecision() {
    FReader->ReadIX_Precision();
}
void TkwCGMLoader::DoColourPrecision() {
    FReader->ReadCCO_Precision();
}
void TkwCGMLoader::DoColourIndexPrecision() {
    FReader->ReadCI_Precision();
}
void TkwCGMLoader::DoMaximumColourIndex() {
    FReader->ReadMaximumColourIndex();
}
void TkwCGMLoader::DoColourValueExtent() {
    FReader->ReadColorValuesExtent();
}
// The set gathered so far goes in and the result replaces it, starting from the drawing set that
// LoadFromStream assigns.
void TkwCGMLoader::DoMetafileElementList() {
    FMetafileElementListSet = FReader->MetafileElementList(FMetafileElementListSet);
}
void TkwCGMLoader::DoCharacterSetList() {
    FReader->ReadCharacterSetList();
}
void TkwCGMLoader::DoCharacterCoding() {
    FReader->ReadCharacterCodingAnnouncer();
}
void TkwCGMLoader::DoNamePrecision() {
    FReader->ReadN_Precision();
}
void TkwCGMLoader::DoColourModel() {
    FReader->ReadColorModel();
}

void TkwCGMLoader::DoDefaultsReplacement() {
    // Clear text writes the defaults as ordinary elements after this one.
    if (FReader->GetReaderType() != crtBin) return;
    // Defaults can contain another defaults element, and each level recurses through RunLoop.
    // Beyond the limit the element is left unread and the calling loop steps over it.
    if (FDefaultsDepth >= kMaxDefaultsDepth) return;
    auto* bin = static_cast<TkwCGMReaderBin*>(FReader.get());
    // The element's bytes, partition headers included, up to its end.
    const int64_t from = bin->Position();
    // The end given by the header may lie past the data in a truncated file, so it is cut to the
    // reader's size.
    const int64_t to = std::min(bin->GetTagEnd(), bin->Size());
    std::vector<uint8_t> bytes;
    if (to > from) {
        const auto memory = bin->Memory();
        bytes.assign(memory.begin() + from, memory.begin() + to);
    }
    std::unique_ptr<TkwCGMReader> nested = bin->CreateSibling();
    nested->InitInternalParams(std::move(bytes));
    // The nested reader must start with the precisions and modes in force here, or it would decode
    // the defaults with wrong number sizes.
    nested->AssignedParams(*FReader);
    nested->OnReadError = FReader->OnReadError;
    // Handlers read through FReader, so the nested reader takes its place; from here on the local
    // pointer holds the outer one.
    std::swap(FReader, nested);
    ++FDefaultsDepth;
    // Undoes the swap and the depth count even when an element throws. It is declared after the
    // local pointer and so destroyed first: the outer reader is back in FReader before the pointer
    // frees the nested one.
    struct TRestore {
        TkwCGMLoader& L;
        std::unique_ptr<TkwCGMReader>& Outer;
        ~TRestore() {
            --L.FDefaultsDepth;
            std::swap(L.FReader, Outer);
        }
    } restore{*this, nested};
    RunLoop();
    // The state the defaults leave is where the rest of the file starts.
    nested->AssignedParams(*FReader);
}

// ----- picture descriptor

void TkwCGMLoader::DoScalingMode() {
    FReader->ReadScalingMode();
}
void TkwCGMLoader::DoColourSelectionMode() {
    FReader->ReadColorSelectionMode();
}
// Line, marker and edge widths each keep a mode of their own, though all three are read in the
// same way.
void TkwCGMLoader::DoLineWidthMode() {
    FReader->Precision().SetLineWidthSpecMode(FReader->ReadWidthMode());
}
void TkwCGMLoader::DoMarkerSizeMode() {
    FReader->Precision().SetMarkerWidthSpecMode(FReader->ReadWidthMode());
}
void TkwCGMLoader::DoEdgeWidthMode() {
    FReader->Precision().SetEdgeWidthSpecMode(FReader->ReadWidthMode());
}

// The two corners are read in separate statements to fix their order and are stored unsorted:
// (0,0) then (200,100) makes (0,0) the top left. The rectangle can therefore be upside down or
// mirrored.
void TkwCGMLoader::DoVDCExtent() {
    const TFPoint a = FReader->ReadP();
    const TFPoint b = FReader->ReadP();
    TFRect r;
    r.SetTopLeft(a);
    r.SetBottomRight(b);
    FReader->Precision().SetVDCExtents(r);
}

void TkwCGMLoader::DoBackgroundColour() {
    FReader->ContainerCGMData().SetBackgroundColour(FReader->ColorToRGB(FReader->ReadCD()));
}

// Coordinates have precisions apart from those of plain integers and reals; points read after this
// element depend on it.
void TkwCGMLoader::DoVDCIntegerPrecision() {
    FReader->ReadVDC_I_Precision();
}
void TkwCGMLoader::DoVDCRealPrecision() {
    FReader->ReadVDC_R_Precision();
}

}  // namespace ravlin
