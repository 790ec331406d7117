/*
 * Declares the adapter through which an image reads and steers a drawing database without handling
 * the converter itself. Plain queries and commands are forwarded inline, so their answers follow
 * the converter's present state; those that need a fallback or several steps are defined out of
 * line. The converter has to be there from construction on, as no method tests for it.
 */
#pragma once
// The drawing image's view of a drawing database: the database's layouts, extents, header and
// reads, held by one counted reference that images showing the same drawing share.
#include <memory>
#include <string>

#include "CAD/model/Converter.h"
#include "CAD/render/ImageDrawing.h"

namespace ravlin {

class TkwConverterDrawing : public TkwImageDrawing {
public:
    explicit TkwConverterDrawing(TkwConverterRef<> AConverter);
    ~TkwConverterDrawing() override;

    // Lent, not handed over: the caller gets a plain pointer that adds no reference of its own.
    TkwDXFConverter* Converter() const override { return FConverter.get(); }

    int32_t LayoutsCount() const override { return FConverter->LayoutsCount(); }
    TkwDXFEntity* GetLayout(int32_t Index) const override { return FConverter->GetLayout(Index); }
    TkwDXFEntity* ActiveLayout() const override;
    TkwDXFEntity* AddEmptyLayout() override;
    TFRect LayoutBox(const TkwDXFEntity* Layout) const override;
    void SetLayoutBox(TkwDXFEntity* Layout, const TFRect& Box) override;
    bool LayoutIsEmpty(const TkwDXFEntity* Layout) const override;
    TkwCADSpace LayoutSpace(const TkwDXFEntity* Layout) const override;
    TFMatrix RotMatrix(const TkwDXFEntity* Layout) const override;
    void SetRotMatrix(TkwDXFEntity* Layout, const TFMatrix& Value) override;
    double RotZAngle(const TkwDXFEntity* Layout) const override;
    TFRect PlotPaperArea(const TkwDXFEntity* Layout) const override;
    TFMatrix GetUCS(const TkwDXFEntity* Layout) const override;

    void DoExtents() override { FConverter->DoExtents(); }
    TFMatrix ViewTwistMatrix() const override { return FConverter->ViewTwistMatrix; }
    int32_t Measurement() const override { return FConverter->HeadVarStruct().Measurement; }
    bool IsCrossoverMatrix() const override { return FConverter->IsCrossoverMatrix; }

    void StopLoading() override { FConverter->StopLoading(); }
    const platform::TCustomMemoryStream* Source() const override { return FConverter->Source(); }
    void ReleaseSource() override { FConverter->ReleaseSource(); }
    void SetFileName(std::string_view Name) override { FConverter->SetFileName(Name); }
    void SetBaseFolder(const std::string& Folder) override;
    // The folder last given to SetBaseFolder, empty before that. It is no override, so callers
    // need this class rather than the interface.
    const std::string& BaseFolder() const { return FBaseFolder; }
    int64_t Pos() const override { return FConverter->Pos(); }
    int64_t Count() const override { return FConverter->Count(); }
    void HookReadProgress(std::function<void(platform::TProgressStage)> Report) override;

private:
    // Set once by the constructor and dereferenced everywhere without a test, so it must not be
    // empty. Holding it keeps the database, and the layouts handed out as plain pointers, from
    // going away with other holders.
    TkwConverterRef<> FConverter;
    std::string FBaseFolder;
};

// A new, empty drawing database of the given parameters, ready for an image.
std::shared_ptr<TkwConverterDrawing> MakeConverterDrawing(const TkwConverterParams& AParams = {});

}  // namespace ravlin
