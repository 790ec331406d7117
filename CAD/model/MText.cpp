#include "CAD/model/MText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CAD/base/Angles.h"
#include "CAD/base/Boxes.h"
#include "CAD/base/Colors.h"
#include "CAD/base/Matrices.h"
#include "CAD/base/TextLayout.h"
#include "CAD/base/UnicodeParser.h"
#include "CAD/base/VectorMath.h"
#include "CAD/base/XmlIds.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Converter.h"
#include "CAD/model/EntryLinks.h"
#include "CAD/model/Lines.h"
#include "CAD/model/Polylines.h"
#include "CAD/model/Text.h"
#include "CAD/model/TextFonts.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/Vertices.h"
#include "CAD/model/XmlAttributes.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

KW_DEFINE_OBJECT_CLASS(TkwDXFMText, TkwDXFInsert, {})
KW_DEFINE_OBJECT_CLASS(TkwDXFTolerance, TkwDXFMText, {})

namespace {

constexpr double kUnset = TkwDXFText::UnsetCoordinate;

// What the runs of an MText start as: its style's font, its height, colour and layer; and the
// line type that loading gives their texts, found once for all of them.
struct TkwRunFormat {
    std::string FontName;
    bool WinFont = false;
    TkwDXFEntity* LineType = nullptr;
};

// The format a run takes from the MText's style, as a text inside an MText takes it.
TkwRunFormat StyleFormat(TkwDXFStyle* style, TkwMTextRun& format) {
    auto probe = MakeEntity<TkwDXFText>();
    probe->SetInsideMText(true);
    probe->SetStyleAndFont(style);
    format.FontName = probe->Font().Name();
    format.WinFont = probe->WinFont();
    format.FontStyle = probe->Font().Style();
    if (style) {
        format.Scale = static_cast<float>(style->WidthFactor());
        format.SetObliqueAngle(style->ObliqueAngle());
    }
    return {format.FontName, format.WinFont, nullptr};
}

// Gives a text entity the style and font of a run. A run whose face leaves the text's as it
// was (none, or an SHX file for TrueType) keeps the text's last.
void ApplyRunFont(TkwDXFText& text, const TkwMTextRun& run, TkwDXFStyle* style,
                  const TkwRunFormat& styleFormat) {
    text.SetInsideMText(true);
    if (run.FontName == styleFormat.FontName && run.WinFont == styleFormat.WinFont) {
        text.SetStyleAndFont(style);
    } else {
        text.SetStyleQuiet(style);
        if (run.WinFont)
            text.SetWindowsFontName(run.FontName);
        else
            text.SetSHXFontName(run.FontName);
        text.SetWinFont(run.WinFont);
    }
    text.Font().SetStyle(run.FontStyle);
}

// Gives a text entity the format, string and place of a run.
void ApplyRun(TkwDXFText& text, const TkwMTextRun& run, TkwDXFStyle* style,
              const TkwRunFormat& styleFormat, const TkwDXFMText& source) {
    ApplyRunFont(text, run, style, styleFormat);
    text.SetUseDefaultFont(run.UseDefaultFont);
    text.SetText(platform::Utf16ToUtf8(run.Text));
    text.SetHeight(run.Height);
    text.SetScale(run.Scale);
    text.SetObliqueAngle(run.ObliqueAngle);
    text.SetHAlign(run.HAlign);
    text.SetVAlign(run.VAlign);
    text.SetPoint(run.Point);
    text.SetPoint1(run.Point1);
    text.SetColorCAD(run.Color);
    text.SetLayer(source.Layer());
    text.SetLineWeight(source.LineWeight());
    if (styleFormat.LineType && !text.LineType()) text.SetLineType(styleFormat.LineType);
}

// A run's layout record, copied into room of the caller's and lent to the run's text while
// it loads: the text reads the run's non-breaking spaces there and writes its metrics into it.
class TkwLentParse {
public:
    TkwLentParse(TkwDXFText& text, const TkwMTextRun& run, TkwTextParse& room) : FText(text) {
        room = run.Parse;
        text.LendTextParse(&room);
    }
    ~TkwLentParse() { FText.ReleaseTextParse(); }
    TkwLentParse(const TkwLentParse&) = delete;
    TkwLentParse& operator=(const TkwLentParse&) = delete;

private:
    TkwDXFText& FText;
};

// Map nodes kept on this thread from one MText's layout to the next: a layout remembers dozens
// of measures, each a node with a key and a text of its own, and the next one reuses their room.
template <class TMap>
class TkwSpareNodes {
public:
    using TNode = typename TMap::node_type;

    // A kept node, or an empty one when none is left.
    static TNode Take() {
        std::vector<TNode>& spare = Spare();
        if (spare.empty()) return {};
        TNode node = std::move(spare.back());
        spare.pop_back();
        return node;
    }
    // Takes the map's nodes as they are, up to the number kept; Clean readies one first.
    template <class TClean>
    static void Keep(TMap& map, TClean clean) {
        std::vector<TNode>& spare = Spare();
        while (!map.empty() && spare.size() < kKept) {
            spare.push_back(map.extract(map.begin()));
            clean(spare.back().mapped());
        }
    }

private:
    // Long keys are rare and a node holds its largest yet: few are kept.
    static constexpr size_t kKept = 256;
    static std::vector<TNode>& Spare() {
        thread_local std::vector<TNode> spare;
        return spare;
    }
};

// A text a placing measure loaded, with the key it was loaded under, its run's colour and the
// default-face mark the run came with.
struct TkwLoadedText {
    std::string Key;
    TkwColorCAD Color;
    bool UseDefaultFont = false;
    TkwOwned<TkwDXFText> Text;
};

// The texts a layout's placing measures loaded, each named by its number (from 1), which its
// run carries: a run asks for its own text without a look-up. The entries, with their keys'
// room, are kept on this thread from one layout to the next.
class TkwLoadedTexts {
public:
    TkwLoadedTexts() { FEntries.swap(Spare()); }
    ~TkwLoadedTexts() {
        for (size_t i = 0; i < FCount; ++i) FEntries[i].Text.reset();
        if (FEntries.capacity() > Spare().capacity()) FEntries.swap(Spare());
    }
    TkwLoadedTexts(const TkwLoadedTexts&) = delete;
    TkwLoadedTexts& operator=(const TkwLoadedTexts&) = delete;

    size_t Count() const { return FCount; }
    // Keeps a loaded text; its number.
    uint32_t Add(std::string_view key, const TkwColorCAD& color, bool useDefaultFont,
                 TkwOwned<TkwDXFText> text) {
        if (FCount == FEntries.size()) FEntries.emplace_back();
        TkwLoadedText& entry = FEntries[FCount++];
        entry.Key.assign(key);
        entry.Color = color;
        entry.UseDefaultFont = useDefaultFont;
        entry.Text = std::move(text);
        return static_cast<uint32_t>(FCount);
    }
    // The entry of a number; null for 0 or a number past the last.
    TkwLoadedText* Find(uint32_t number) {
        return number != 0 && number <= FCount ? &FEntries[number - 1] : nullptr;
    }

private:
    static std::vector<TkwLoadedText>& Spare() {
        thread_local std::vector<TkwLoadedText> spare;
        return spare;
    }
    std::vector<TkwLoadedText> FEntries;  // the first FCount in use
    size_t FCount = 0;
};

// Measures runs as the drawing's texts inside an MText lay themselves out.
class TkwModelMTextServices : public TkwMTextServices {
public:
    TkwModelMTextServices(TkwDXFConverter* converter, const TkwDXFMText& source, TkwDXFStyle* style,
                          const TkwRunFormat& format)
        : FConverter(converter),
          FSource(source),
          FStyle(style),
          FFormat(format),
          FProbe(MakeEntity<TkwDXFText>()) {}
    ~TkwModelMTextServices() {
        TkwSpareNodes<TMeasuredMap>::Keep(FMeasured, [](TkwMeasured&) {});
    }
    TkwModelMTextServices(const TkwModelMTextServices&) = delete;
    TkwModelMTextServices& operator=(const TkwModelMTextServices&) = delete;

    TkwSHXFont* BigFont(const TkwMTextRun& run) override {
        if (!FConverter || !FStyle || FStyle->BigFont().empty() || run.WinFont) return nullptr;
        return FConverter->FindSHXFont(FStyle, true, run.FontName + ".shx");
    }
    int32_t CodePage() const override {
        return FConverter ? FConverter->HeadVarStruct().CodePage : 0;
    }
    void Measure(TkwMTextRun& run) override { MeasureRun(run, false); }
    // A run placed for good is measured by a text of its own, kept for the run's text.
    void Place(TkwMTextRun& run) override { MeasureRun(run, true); }
    // The text the run's last placing measure loaded, when the run still holds what it was
    // loaded from, colour and default-face mark included: the run's own text, loaded already;
    // null when there is none. Each is given once.
    TkwOwned<TkwDXFText> TakeLoaded(const TkwMTextRun& run) {
        TkwLoadedText* loaded = FLoaded.Find(run.Kept);
        if (!loaded || !loaded->Text || !(loaded->Color == run.Color) ||
            loaded->UseDefaultFont != run.UseDefaultFont)
            return nullptr;
        MakeMeasureKey(run, FLoadKey);
        if (FLoadKey != loaded->Key) return nullptr;
        return std::move(loaded->Text);
    }

    // TrueType sets characters side by side at their advances, and so do the SHX fonts that
    // keep to theirs. A slant, shapes that step back, big fonts, mirrored or vertical styles
    // and substitutions (whose names may hold spaces) do not keep to that.
    bool WidthGrowsWithText(const TkwMTextRun& run) override {
        if (run.ObliqueAngle != 0 || run.Parse.TwiddleCount != 0 || HasTextSubstitutions())
            return false;
        return run.WinFont || (run.Scale > 0 && SHXFontsKeepToTheirAdvances());
    }
    int64_t UnkeptMeasures() const override { return FUnkept; }

private:
    // The wrap measures the same text at the same place again and again (a line's probes, the
    // text kept, the run once more after the wrap): the probe's load is remembered by what it
    // reads of the run.
    void MeasureRun(TkwMTextRun& run, bool keep) {
        const bool remember = run.Text.size() <= kMaxRememberedText;
        // A remembered measure made for other metrics than the run's, measured again in place.
        TkwMeasured* stale = nullptr;
        if (remember) {
            MakeMeasureKey(run, FKey);
            if (auto it = FMeasured.find(FKey); it != FMeasured.end()) {
                if (Answers(it->second, run)) return Take(it->second, run);
                stale = &it->second;
            }
        }
        keep = keep && remember && FLoaded.Count() < kMaxRemembered;
        // Written into a kept node where there is one: its key and text keep their room.
        const bool kept = remember && (stale || FMeasured.size() < kMaxRemembered);
        auto node =
            kept && !stale ? TkwSpareNodes<TMeasuredMap>::Take() : TMeasuredMap::node_type{};
        TkwMeasured own;
        TkwMeasured& m = stale ? *stale : node ? node.mapped() : own;
        m.Given = run.Parse.FontParams;
        m.GivenDefaultFont = run.UseDefaultFont;
        if (!keep && CanMeasureUnloaded()) {
            MeasureUnloaded(run, m);
        } else {
            TkwOwned<TkwDXFText> placed = keep ? MakeEntity<TkwDXFText>() : nullptr;
            TkwDXFText& t = keep ? *placed : *FProbe;
            ApplyRun(t, run, FStyle, FFormat, FSource);
            {
                TkwLentParse lent(t, run, FParse);
                t.AfterLoad(FConverter);
            }
            m.Frame = {t.GetMatrix(), t.StartPoint(), t.Box()};
            m.FontParams = FParse.FontParams;
            m.Height = static_cast<float>(t.Height());
            m.Scale = static_cast<float>(t.Scale());
            m.UseDefaultFont = t.UseDefaultFont();
            m.UnicodeText = t.UnicodeText();
            // What the load laid out and judged is its own affair: the answer stands for the
            // metrics and mark the run came with alone.
            m.LaidOut = m.DefaultFontJudged = false;
            if (keep)
                run.Kept = FLoaded.Add(FKey, run.Color, m.GivenDefaultFont, std::move(placed));
        }
        Take(m, run);
        if (!kept) {
            ++FUnkept;
            return;
        }
        if (stale) return;
        if (!node) {
            FMeasured.emplace(FKey, std::move(own));
            return;
        }
        node.key() = FKey;
        FMeasured.insert(std::move(node));
    }

    // Every SHX font the drawing has loaded, which holds the runs' font and whatever stood in
    // for it; a text whose font is missing is measured in TrueType, which keeps to its advances.
    bool SHXFontsKeepToTheirAdvances() const {
        if (!FConverter || !FStyle || !FConverter->UseSHXFonts()) return false;
        const TkwDXFStyle& s = *FStyle;
        if (!s.BigFont().empty() || s.Backward() || s.UpsideDown() ||
            (s.Flags() & TkwDXFStyle::FlagVertical) != 0)
            return false;
        const TkwSHXFontList* fonts = FConverter->SHXFonts();
        if (!fonts) return false;
        for (int i = 0; i < fonts->Fonts().Count(); ++i)
            if (TkwSHXFont* font = fonts->Fonts().Fonts(i);
                font && font->Loaded() && !font->KeepsToItsAdvances())
                return false;
        return true;
    }

    // What a measure gives back to the run.
    struct TkwMeasured {
        TkwTextFrame Frame;
        TkwFontParams FontParams;
        float Height;
        float Scale;
        bool UseDefaultFont;
        std::u16string UnicodeText;
        // A text line's layout writes all of the metrics, whatever the run came with; without
        // one the answer holds the metrics given, and answers only a run that has those. The
        // default-face mark likewise, when the layout judged it anew.
        bool LaidOut;
        bool DefaultFontJudged;
        TkwFontParams Given;
        bool GivenDefaultFont;
    };
    static bool Answers(const TkwMeasured& m, const TkwMTextRun& run) {
        return (m.LaidOut || std::memcmp(&m.Given, &run.Parse.FontParams, sizeof m.Given) == 0) &&
               (m.DefaultFontJudged || m.GivenDefaultFont == run.UseDefaultFont);
    }
    // Long texts are measured seldom and would make the store grow with the square of a
    // paragraph; a wrap's probes are short.
    static constexpr size_t kMaxRememberedText = 1024;
    static constexpr size_t kMaxRemembered = 4096;

    // Everything of the run that ApplyRun and the probe's load read, but its metrics and
    // default-face mark (which a measure's answer tells apart); the run's colour and layer
    // place no glyph. Written in
    // place at its full length: a layout makes one every measure.
    static void MakeMeasureKey(const TkwMTextRun& run, std::string& key) {
        constexpr size_t fixed = sizeof run.Point + sizeof run.Point1 + sizeof run.Height +
                                 sizeof run.Scale + sizeof run.ObliqueAngle +
                                 sizeof run.Parse.TwiddleCount + sizeof run.FontStyle.Bits() +
                                 sizeof run.HAlign + sizeof run.VAlign + sizeof run.WinFont;
        const size_t textBytes = run.Text.size() * sizeof(char16_t);
        key.resize(fixed + run.FontName.size() + 1 + textBytes);
        char* at = key.data();
        auto put = [&at](const void* data, size_t size) {
            std::memcpy(at, data, size);
            at += size;
        };
        auto putValue = [&put](const auto& value) { put(&value, sizeof value); };
        putValue(run.Point);
        putValue(run.Point1);
        putValue(run.Height);
        putValue(run.Scale);
        putValue(run.ObliqueAngle);
        putValue(run.Parse.TwiddleCount);
        putValue(run.FontStyle.Bits());
        putValue(run.HAlign);
        putValue(run.VAlign);
        putValue(run.WinFont);
        put(run.FontName.data(), run.FontName.size());
        *at++ = '\0';
        put(run.Text.data(), textBytes);
    }

    // Without a database or a style the probe's load takes defaults of its own, and a font
    // event of the database's is told about the probe itself: those measures load it.
    bool CanMeasureUnloaded() const { return FConverter && FStyle && !FConverter->OnFindFont; }

    // What the probe's load gives the run, without loading it: the run's text, place and size
    // as the load takes them, laid out in the font the probe takes from the run. The probe keeps
    // the font as its load would, for a later run whose face leaves it as it was.
    void MeasureUnloaded(const TkwMTextRun& run, TkwMeasured& m) {
        TkwDXFText& probe = *FProbe;
        ApplyRunFont(probe, run, FStyle, FFormat);
        TkwTextLine& line = FLine;
        TkwTextPlacement& p = line.Placement;
        const uint32_t twiddles = run.Parse.TwiddleCount;
        if (twiddles != 0) {
            line.Text.assign(twiddles, '.');
        } else {
            line.Text = platform::Utf16ToUtf8(run.Text);
            ConvertSpecialChars(line.Text);
        }
        float height = run.Height;
        if (height <= 0) height = static_cast<float>(FConverter->HeadVarStruct().TextSize);
        if (FConverter->ImportMode() == imImport) ReplaceAnsiPercentCodes(line.Text);
        line.UnicodeText = platform::Utf8ToUtf16(line.Text);
        constexpr double unset = TkwDXFText::UnsetCoordinate;
        const bool aligned = run.Point1.X != unset && run.Point1.Y != unset;
        p.Point = run.Point;
        p.Point1 = run.Point1;
        p.HAlign = aligned ? run.HAlign : 0;
        p.VAlign = aligned ? run.VAlign : 0;
        p.Height = height;
        p.Scale = run.Scale;
        p.ObliqueAngle = static_cast<float>(NormalizeObliqueAngle(run.ObliqueAngle));
        p.Rotation = probe.Rotation();
        p.Extrusion = probe.Extrusion();
        p.Backward = probe.Backward();
        p.StyleBackward = FStyle->Backward();
        p.UpsideDown = probe.UpsideDown();
        p.WinFont = probe.WinFont();
        p.CrossoverMatrix = FConverter->IsCrossoverMatrix;
        line.SHXText.clear();
        line.SHXUnicodeText.clear();
        line.SHXMap = probe.SHXMap();
        line.Font = probe.Font();
        line.SHXFont = probe.GetSHXFont();
        line.Style = FStyle;
        line.InsideMText = true;
        line.UseDefaultFont = run.UseDefaultFont;
        line.CharByCharAnsi = false;
        line.Frame = {};
        m.FontParams = run.Parse.FontParams;
        line.FontParams = &m.FontParams;
        m.UnicodeText.clear();
        if (line.Text.empty() && line.UnicodeText.empty()) {
            // Nothing laid out: the probe's frame stands, without a box.
            m.Frame = {probe.GetMatrix(), probe.StartPoint(), EmptyFRect()};
            m.Height = height;
            m.Scale = run.Scale;
            m.UseDefaultFont = run.UseDefaultFont;
            m.LaidOut = m.DefaultFontJudged = false;
            line.FontParams = nullptr;
            return;
        }
        LayOutTextLine(line, FConverter, FProbe.get());
        m.LaidOut = true;
        m.DefaultFontJudged = line.DefaultFontJudged;
        line.FontParams = nullptr;
        m.Frame = line.Frame;
        m.Height = static_cast<float>(p.Height);
        m.Scale = static_cast<float>(p.Scale);
        m.UseDefaultFont = line.UseDefaultFont;
        if (twiddles == 0) m.UnicodeText = line.UnicodeText;
        probe.Font() = line.Font;
        probe.SetRotation(static_cast<float>(p.Rotation));
    }

    static void Take(const TkwMeasured& m, TkwMTextRun& run) {
        run.Frame = m.Frame;
        run.Parse.FontParams = m.FontParams;
        run.Height = m.Height;
        run.Scale = m.Scale;
        run.UseDefaultFont = m.UseDefaultFont;
        if (run.UnicodeText.empty()) run.UnicodeText = m.UnicodeText;
    }

    TkwDXFConverter* FConverter;
    const TkwDXFMText& FSource;
    TkwDXFStyle* FStyle;
    TkwRunFormat FFormat;
    TkwOwned<TkwDXFText> FProbe;
    using TMeasuredMap = std::unordered_map<std::string, TkwMeasured>;
    TMeasuredMap FMeasured;
    TkwLoadedTexts FLoaded;
    std::string FKey;  // the last run's, its room kept from measure to measure
    std::string FLoadKey;
    TkwTextLine FLine;    // an unloaded measure's, its strings' room kept likewise
    TkwTextParse FParse;  // lent to a text while it loads
    int64_t FUnkept = 0;
};

// A line of the MText's block, placed and loaded.
void AddLine(TkwDXFConverter* converter, TkwDXFEntity* owner, const TFPoint& a, const TFPoint& b,
             const TkwColorCAD& color, TkwDXFEntity* layer, double lineWeight,
             std::vector<TkwDXFEntity*>* list) {
    auto line = MakeEntity<TkwDXFLine>();
    line->SetPoint(a);
    line->SetPoint1(b);
    line->SetColorCAD(color);
    line->SetLayer(layer);
    line->SetLineWeight(lineWeight);
    TkwDXFLine* raw = line.get();
    if (converter) converter->DoCreate(raw);
    if (list) {
        if (!converter) return;
        converter->Adopt(std::move(line));
        list->push_back(raw);
    } else if (AddOwnedEntity(owner, std::move(line)) < 0) {
        return;
    }
    raw->LoadHooks(converter);
}

}  // namespace

// ----- the MText

TkwDXFMText::TkwDXFMText() : FPoint1{kUnset, kUnset, 0} {}

TkwDXFMText::~TkwDXFMText() = default;

namespace {

std::string MTextStyleName(const TkwDXFMText* text) {
    return text->Style()->Name();
}

TkwXmlTaken TakeMTextStyle(TkwDXFMText* text, TkwData& value) {
    if (TkwDXFConverter* c = text->Converter()) text->SetStyle(c->StyleByName(value.ValueAsStr()));
    return TkwXmlTaken::Yes;
}

}  // namespace

std::array<TkwXmlField, 4> TkwDXFMText::XmlFields() {
    const TkwDXFStyle* style = Style();
    return {{{kIdHeight, &FHeight},
             XmlIfPresent({kIdStyleName, XmlProperty<&MTextStyleName, &TakeMTextStyle>(this)},
                          style != nullptr),
             {kIdRectWidth, &FRectWidth},
             {kIdTextValue, &FText}}};
}

int32_t TkwDXFMText::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFInsert::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFMText::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                      IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFInsert::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

TkwDXFEntity* TkwDXFMText::GetTextStyle() const {
    return Style();
}

TkwDXFStyle* TkwDXFMText::Style() const {
    return dynamic_cast<TkwDXFStyle*>(FTextStyleItem.Item());
}

bool TkwDXFMText::HasPoint1() const {
    return FPoint1.X != kUnset && FPoint1.Y != kUnset;
}

void TkwDXFMText::SetLWeight(int32_t value) {
    if (LineWeight() == 0) SetLineWeight(LineWeightOfCode(value));
}

void TkwDXFMText::SetAngle(float value) {
    TkwDXFInsert::SetAngle(value);
    FPoint1 = {kUnset, kUnset, 0};
}

void TkwDXFMText::AttachConverter(TkwDXFConverter* converter) {
    TkwDXFInsert::AttachConverter(converter);
    // The block joins the database with its MText.
    FOwnBlock.Attach(*this, converter);
}

TkwDXFBlock* TkwDXFMText::EnsureBlock(TkwDXFConverter* converter) {
    return EnsureOwnBlock(*this, FOwnBlock, converter, 0);
}

void TkwDXFMText::EmptyBlock() {
    if (!FOwnBlock) return;
    FOwnBlock->SetIsLoaded(false);
    FOwnBlock->Clear(true);
}

void TkwDXFMText::BeforeFree() {
    TkwDXFInsert::BeforeFree();
    FTextStyleItem.Release();
}

void TkwDXFMText::ReleaseItems() {
    TkwDXFInsert::ReleaseItems();
    FOwnBlock.Drop(*this);
}

TkwDXFEntity* TkwDXFMText::DropReference(TkwObject* object) {
    FOwnBlock.Forget(object);
    return TkwDXFInsert::DropReference(object);
}

void TkwDXFMText::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFInsert::ResolveReferences(converter);
    TkwLinkObject* link = FTextStyleItem.Link();
    if (link && converter) SetStyle(link->GetObject(converter->GetSection(csStyles)));
}

void TkwDXFMText::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFCustomVertex::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFMText*>(source);
    if (!s || s == this) return;
    // The insert part without the source's block: the block is ours and rebuilt on load.
    TkwDXFInsert::SetAngle(s->Angle());
    TkwDXFInsert::SetScale(s->Scale());
    SetExtrusion(s->Extrusion());
    FAlign = s->FAlign;
    FHeight = s->FHeight;
    FPoint1 = s->FPoint1;
    FLineSpacingFactor = s->FLineSpacingFactor;
    FLineSpacingStyle = s->FLineSpacingStyle;
    FRectWidth = s->FRectWidth;
    FHyphenation = s->FHyphenation;
    SetStyle(s->Style());
    FText = s->FText;
    SetLineWeight(s->LineWeight());
    EmptyBlock();
}

bool TkwDXFMText::ParseText(TkwDXFConverter* converter, std::vector<TkwDXFEntity*>* cells,
                            uint8_t align, double cellSize, const TkwColorCAD& cellColor) {
    TkwDXFBlock* block = EnsureBlock(converter);
    if (!block) return false;
    EmptyBlock();
    TkwDXFStyle* style = Style();
    TkwMTextSource source;
    source.Text = FText;
    source.Height = FHeight;
    source.RectWidth = FRectWidth;
    source.Hyphenation = FHyphenation;
    source.Align = FAlign;
    source.LineSpacingStyle = FLineSpacingStyle;
    source.LineSpacingFactor = FLineSpacingFactor;
    source.Importing = converter && converter->ImportMode() == imImport;
    source.CrossoverMatrix = converter ? converter->IsCrossoverMatrix : true;
    source.WideCellMargins = converter && converter->HeadVarStruct().Version == 5;
    TkwMTextRun& format = source.Format;
    TkwRunFormat styleFormat = StyleFormat(style, format);
    styleFormat.LineType = TkwDXFObjectEntityLineType::LoadedLineType(converter);
    format.Height = static_cast<float>(FHeight);
    format.Color = ColorCAD();

    TkwModelMTextServices services(converter, *this, style, styleFormat);
    TkwMTextParser parser(services);
    TkwMTextCells cellData;
    cellData.Color = cellColor;
    cellData.Size = cellSize;
    cellData.Align = align;
    if (cells) parser.SetCells(&cellData);
    const bool result = parser.Parse(source);

    // The runs become the block's texts; a run lends its layout record only while it loads. A
    // run last measured as it stands was loaded by that measure: that text is taken.
    TkwTextParse parse;
    for (const TkwMTextRun& run : parser.Runs()) {
        TkwOwned<TkwDXFText> text = services.TakeLoaded(run);
        const bool loaded = text != nullptr;
        if (!loaded) {
            text = MakeEntity<TkwDXFText>();
            ApplyRun(*text, run, style, styleFormat, *this);
        }
        TkwDXFText* raw = text.get();
        if (converter) converter->DoCreate(raw);
        if (AddOwnedEntity(block, std::move(text)) < 0) continue;
        if (loaded) {
            raw->RegisterInConverter(converter);
            raw->AttachConverter(converter);
        } else {
            TkwLentParse lent(*raw, run, parse);
            raw->LoadHooks(converter);
        }
    }
    for (const TkwMTextLine& l : parser.StackLines()) {
        const bool hasRun = l.Run >= 0 && size_t(l.Run) < parser.Runs().size();
        const TkwColorCAD color = hasRun ? parser.Runs()[size_t(l.Run)].Color : ColorCAD();
        AddLine(converter, block, l.Point1, l.Point2, color, Layer(), LineWeight(), nullptr);
    }
    if (cells && converter) {
        for (const TkwMTextLine& l : cellData.Lines)
            AddLine(converter, block, l.Point1, l.Point2, cellColor, Layer(), LineWeight(), cells);
        for (const auto& frame : cellData.Frames) {
            auto poly = MakeEntity<TkwDXFPolyline>();
            poly->SetPolyline3D(true);
            poly->SetClosed(true);
            poly->SetColorCAD(cellColor);
            poly->SetLayer(Layer());
            for (const TFPoint& p : frame) {
                auto vertex = MakeEntity<TkwDXFVertex>();
                vertex->SetPoint(p);
                AddOwnedEntity(poly.get(), std::move(vertex));
            }
            TkwDXFPolyline* raw = poly.get();
            converter->DoCreate(raw);
            converter->Adopt(std::move(poly));
            raw->LoadHooks(converter);
            cells->push_back(raw);
        }
    }
    return result;
}

void TkwDXFMText::PlaceBlock(TkwDXFConverter* converter) {
    TkwDXFBlock* block = FOwnBlock.Get();
    block->SetIsLoaded(false);
    block->LoadHooks(converter);
    const TFRect b = block->Box();
    double w = IsBadFRect(b) ? 0 : b.Right - b.Left;
    const double h = IsBadFRect(b) ? 0 : b.Top - b.Bottom;
    if (FRectWidth > w) w = FRectWidth;
    TFPoint offset{};
    switch (FAlign) {
        case 2:
        case 5:
        case 8:
            offset.X = w / 2;
            break;
        case 3:
        case 6:
        case 9:
            offset.X = w;
            break;
        default:
            break;
    }
    switch (FAlign) {
        case 4:
        case 5:
        case 6:
            offset.Y = -h / 2;
            break;
        case 7:
        case 8:
        case 9:
            offset.Y = -h;
            break;
        case AlignTextConversion:
            offset.Y = -h / 2 - FHeight / 2;
            break;
        default:
            break;
    }
    block->SetOffset(offset);
    if (!Layer() && converter) SetLayer(converter->LayerByName("0"));

    TFPoint normal = Extrusion();
    double angle = Angle();
    if (HasPoint1() && std::memcmp(&FPoint1, &normal, sizeof(TFPoint)) != 0) {
        // The extrusion made perpendicular to the direction.
        normal = CrossFPoint(FPoint1, CrossFPoint(Extrusion(), FPoint1));
        TFPoint dir = FPoint1;
        WorldToOCS(dir, normal);
        angle = std::atan2(dir.Y, dir.X) * double(kRadToDeg);
    }
    const TFPoint base = GetBasePoint();
    const TFPoint s = Scale();
    TFMatrix m = MakeTranslationMatrix({-base.X, -base.Y, -base.Z});
    m = FMatMul(m, ScaleMatrix(s.X, s.Y, s.Z));
    m = FMatMul(m, GetExtrusionRotationMatrix(normal, angle));
    FMatrix = FMatMul(m, MakeTranslationMatrix(Point()));
    FBox = b;
    if (!IsBadFRect(FBox)) TransformFRectBox(FBox, FMatrix);
}

void TkwDXFMText::AfterLoad(TkwDXFConverter* converter) {
    // The insert's own loading is left out: the block is built by the layout.
    TkwDXFCustomVertex::AfterLoad(converter);
    if (!Style() && converter) SetStyle(converter->StyleByName("STANDARD"));
    FBox = EmptyFRect();
    FLayout = TLayout::Due;
    FLayoutConverter = converter;
    // Put off only in the MText's own database, which outlives it; any other is the caller's
    // and may be gone by the time the MText is drawn.
    if (!converter || converter != Converter()) EnsureLayout();
}

void TkwDXFMText::LoadBlockForBox(TkwDXFConverter* converter) {
    if (FLayout == TLayout::NotLoaded && converter) AfterLoad(converter);
}

void TkwDXFMText::EnsureLayout() {
    if (FLayout != TLayout::Due) return;
    // Marked first: measuring the block asks this MText nothing, but a damaged drawing may
    // nest it in its own runs.
    FLayout = TLayout::Made;
    LayOut(std::exchange(FLayoutConverter, nullptr));
}

void TkwDXFMText::LayOut(TkwDXFConverter* converter) {
    if (!ParseText(converter, nullptr, FAlign, 0, ByLayerColorCAD())) {
        if (!Layer() && converter) SetLayer(converter->LayerByName("0"));
        return;
    }
    PlaceBlock(converter);
}

// The layout is part of what the MText is; asking for it makes a due layout.
TFRect TkwDXFMText::Box() const {
    const_cast<TkwDXFMText*>(this)->EnsureLayout();
    return FBox;
}

TkwDXFBlock* TkwDXFMText::OwnBlock() const {
    const_cast<TkwDXFMText*>(this)->EnsureLayout();
    return FOwnBlock.Get();
}

TkwDXFEntity* TkwDXFMText::InsertBlock() const {
    const_cast<TkwDXFMText*>(this)->EnsureLayout();
    return TkwDXFInsert::InsertBlock();
}

int32_t TkwDXFMText::IterateFiltered(TkwDXFConverter* converter, const TkwCADEntityProc& proc,
                                     const TkwCADEntityProc& finishProc) {
    EnsureLayout();
    return TkwDXFInsert::IterateFiltered(converter, proc, finishProc);
}

// ----- the tolerance

TkwDXFTolerance::TkwDXFTolerance() : FDimlineColor(ByLayerColorCAD()) {}

std::array<TkwXmlField, 2> TkwDXFTolerance::XmlFields() {
    return {
        {XmlOnlyIf({kIdDimScaleOverall, XmlProperty<&TkwDXFTolerance::FDimScaleOverall,
                                                    &TkwDXFTolerance::SetDimScaleOverall>(this)},
                   FDimScaleOverall.has_value()),
         XmlOnlyIf({kIdDimGap, XmlProperty<&TkwDXFTolerance::FGAP, &TkwDXFTolerance::SetGAP>(this)},
                   FGAP.has_value())}};
}

int32_t TkwDXFTolerance::SaveToXMLNode(TkwNode* node, TkwXMLModes mode) {
    TkwDXFMText::SaveToXMLNode(node, mode);
    if (node) SaveXmlFields(node, mode, XmlFields());
    return 0;
}

int32_t TkwDXFTolerance::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                          IkwResultNode* result, bool isChild) {
    const int32_t r = TkwDXFMText::LoadXMLAttribute(id, node, result, isChild);
    return r != -1 ? r : LoadXmlFields(id, node, result, XmlFields());
}

bool TkwDXFTolerance::WriteExtDataHeader(TkwCADExtendedData& data, std::string_view appID) {
    if (appID != "ACAD") return false;
    data.AddString(1001, "ACAD");
    data.AddString(1000, "DSTYLE");
    data.AddString(1002, "{");
    return true;
}

void TkwDXFTolerance::WriteExtDataFooter(TkwCADExtendedData& data) {
    data.AddString(1002, "}");
}

bool TkwDXFTolerance::GetExtData(TkwCADExtendedData& data, std::string_view appID) {
    if (!WriteExtDataHeader(data, appID)) return TkwDXFMText::GetExtData(data, appID);
    data.AddInt16(1070, 176);
    data.AddInt16(1070, static_cast<int16_t>(FDimlineColor.Color));
    if (const TkwDXFStyle* style = Style(); style && style->Handle() != 0) {
        data.AddInt16(1070, 340);
        data.AddInt64(1005, static_cast<int64_t>(style->Handle()));
    }
    data.AddInt16(1070, 40);
    data.AddDouble(1040, DimScaleOverall());
    data.AddInt16(1070, 140);
    data.AddDouble(1040, Height());
    WriteExtDataFooter(data);
    return true;
}

void TkwDXFTolerance::BeforeFree() {
    TkwDXFMText::BeforeFree();
    FDimStyleItem.Release();
}

void TkwDXFTolerance::ResolveReferences(TkwDXFConverter* converter) {
    TkwDXFMText::ResolveReferences(converter);
    TkwLinkObject* link = FDimStyleItem.Link();
    if (link && converter) SetDimStyle(link->GetObject(converter->GetSection(csDimStyles)));
}

void TkwDXFTolerance::AssignEntity(const TkwDXFEntity* source) {
    TkwDXFMText::AssignEntity(source);
    auto* s = dynamic_cast<const TkwDXFTolerance*>(source);
    if (!s || s == this) return;
    FDimlineColor = s->FDimlineColor;
    SetDimStyle(s->DimStyle());
    FGAP = s->FGAP;
    FDimScaleOverall = s->FDimScaleOverall;
}

float TkwDXFTolerance::DimScaleOverall() const {
    return FDimScaleOverall ? static_cast<float>(*FDimScaleOverall) : 1.0f;
}

namespace {

// The dimension variables the tolerance reads: its style's, else the drawing's current ones.
TkwDimStyle DimPropsOf(const TkwDXFEntity* dimStyle, const TkwDXFConverter* converter) {
    if (auto* link = dynamic_cast<const IkwDimStyleLink*>(dimStyle)) return link->DimProps();
    return converter ? converter->HeadVarStruct().DimProps : TkwDimStyle{};
}

}  // namespace

double TkwDXFTolerance::GAP() const {
    if (FGAP) return *FGAP;
    if (auto* link = dynamic_cast<const IkwDimStyleLink*>(DimStyle())) return link->DimProps().Gap;
    return 0;
}

void TkwDXFTolerance::SetGAP(double value) {
    if (std::fabs(value) <= 1e-6)
        FGAP.reset();
    else
        FGAP = value;
}

double TkwDXFTolerance::ScaleFactor() const {
    const double s =
        FDimScaleOverall ? *FDimScaleOverall : DimPropsOf(DimStyle(), Converter()).Scale;
    return s == 0 ? 1 : s;
}

TFPoint TkwDXFTolerance::GetBasePoint() const {
    TFPoint base = TkwDXFMText::GetBasePoint();
    base.Y -= Height() * ScaleFactor();
    return base;
}

void TkwDXFTolerance::AfterLoad(TkwDXFConverter* converter) {
    if (!DimStyle() && converter) SetDimStyle(converter->DimensionStyleByName("STANDARD"));
    const TkwDimStyle props = DimPropsOf(DimStyle(), converter);
    if (!Style())
        if (TkwDXFEntity* dimStyle = DimStyle()) SetStyle(dimStyle->GetTextStyle());
    if (!Style() && converter) SetStyle(converter->StyleByName("STANDARD"));
    if (Height() == 0) SetHeight(props.Txt);
    TkwDXFMText::AfterLoad(converter);
}

void TkwDXFTolerance::LayOut(TkwDXFConverter* converter) {
    const TFPoint saved = Scale();
    const double k = ScaleFactor();
    struct Restore {
        TkwDXFTolerance* self;
        TFPoint scale;
        ~Restore() { self->TkwDXFInsert::SetScale(scale); }
    } restore{this, saved};
    TkwDXFInsert::SetScale({saved.X * k, saved.Y * k, saved.Z * k});
    TkwDXFMText::LayOut(converter);
}

bool TkwDXFTolerance::ParseText(TkwDXFConverter* converter, std::vector<TkwDXFEntity*>* cells,
                                uint8_t align, double cellSize, const TkwColorCAD& cellColor) {
    if (cells) return TkwDXFMText::ParseText(converter, cells, align, cellSize, cellColor);
    std::vector<TkwDXFEntity*> frame;
    // R14 drawings lay their frames out as R2000 ones do.
    uint8_t* version = converter ? &converter->HeadVarStructPtr()->Version : nullptr;
    const uint8_t savedVersion = version ? *version : 0;
    struct Restore {
        uint8_t* version;
        uint8_t saved;
        ~Restore() {
            if (version) *version = saved;
        }
    } restore{version, savedVersion};
    if (version && *version == acR14) *version = acR2000;
    const bool result = TkwDXFMText::ParseText(converter, &frame, 0, 2 * Height(), FDimlineColor);
    TkwDXFBlock* block = OwnBlock();
    for (TkwDXFEntity* e : frame)
        if (!block || block->AddEntity(e) < 0) converter->DropObject(e);
    return result;
}

void RegisterMTextClasses() {
    RegisterModelClass<TkwDXFMText>();
    RegisterModelClass<TkwDXFTolerance>();
}

}  // namespace ravlin
