// Sends a string through the formatted-text parser and its layout, with wrapping, attachment
// and cell mode chosen by the first byte, and through the decoding of single-line text with and
// without a big font.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/MTextParser.h"
#include "CAD/base/ShxFont.h"
#include "CAD/base/UnicodeParser.h"

namespace {

using namespace ravlin;

// Widths vary by character so that wrapping meets runs of every size.
class Services : public TkwMTextServices {
public:
    explicit Services(TkwSHXFont* big) : FBig(big) {}
    // A run with WinFont set gets no big font; any other run gets FBig, which is null when the
    // options leave the big font out.
    TkwSHXFont* BigFont(const TkwMTextRun& run) override { return run.WinFont ? nullptr : FBig; }
    int32_t CodePage() const override { return 932; }
    // Fills in a missing height and text first, then adds 0.25 to 1 per UTF-16 unit by its value
    // modulo 4: 'd' (100) adds 0.25, 'a' (97) adds 0.5. The layout call comes last because it
    // takes the finished metrics.
    void Measure(TkwMTextRun& run) override {
        if (run.Height <= 0) run.Height = 2.5f;
        if (run.UnicodeText.empty()) run.UnicodeText = run.Text;
        TkwFontParams m;
        m.Above = 1;
        m.Below = 0.3;
        for (char16_t c : run.UnicodeText) m.Width += 0.25 + (c % 4) * 0.25;
        m.Right = m.After = m.Width;
        m.Top = 1;
        m.Bottom = -0.3;
        m.Height = 1.3;
        LayoutMTextRunSHX(run, m, true);
    }

private:
    // Not owned: the font must outlive this object, which the static font of the entry point does.
    TkwSHXFont* FBig;
};

// A big font of code page 932 with a few double-byte shapes.
std::unique_ptr<TkwSHXFont> MakeBigFont() {
    std::vector<uint8_t> b;
    // Appends the low byte first, whatever the byte order of the host.
    auto put16 = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    const std::string head = "AutoCAD-86 bigfont 1.0\r\n\x1a";
    b.assign(head.begin(), head.end());
    const std::vector<std::vector<uint8_t>> defs{
        {'b', 0, 8, 2, 0, 0}, {0, 1, 0x10, 0}, {0, 1, 0x14, 0}};
    const uint16_t numbers[] = {0, 0x8140, 0x889F};
    put16(0);
    put16(uint16_t(defs.size()));
    put16(1);
    put16(0x81), put16(0x9F);
    // Shape data starts behind the index, which takes 8 bytes per shape: number, size and a 32-bit
    // offset in two halves. With 25 bytes of signature, 10 of header and 3 * 8 of index, the
    // shapes lie at 59, 65 and 69.
    size_t offset = b.size() + 8 * defs.size();
    for (size_t i = 0; i < defs.size(); ++i) {
        put16(numbers[i]);
        put16(uint16_t(defs[i].size()));
        put16(uint16_t(offset)), put16(uint16_t(offset >> 16));
        offset += defs[i].size();
    }
    for (const auto& d : defs) b.insert(b.end(), d.begin(), d.end());
    auto font = std::make_unique<TkwSHXFont>("bigfont.shx");
    font->LoadFromMemory(std::move(b));
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::unique_ptr<TkwSHXFont> big = MakeBigFont();
    // One byte sets all the options, so an input that differs only there sends the same text down
    // another path.
    const uint8_t options = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    Services services((options & 0x40) ? big.get() : nullptr);
    TkwMTextParser parser(services);
    TkwMTextCells cells;
    cells.Size = 2;
    if (options & 0x80) parser.SetCells(&cells);
    TkwMTextSource source;
    source.Text = text;
    source.Height = (options & 0x20) ? 0 : 1;
    source.RectWidth = (options & 0x03) * 3.5;
    source.Hyphenation = (options & 0x04) != 0;
    // Gives 1, 4, 7 or 10. Its two bits also drive WideCellMargins (0x08) and WinFont (0x10), so
    // 10 comes only with both set.
    source.Align = static_cast<uint8_t>((options >> 3) & 0x03) * 3 + 1;
    source.Format.Height = static_cast<float>(source.Height);
    source.Format.WinFont = (options & 0x10) != 0;
    source.WideCellMargins = (options & 0x08) != 0;
    parser.Parse(source);

    // Both decoders run for every input, the second with the big font even when bit 0x40 kept it
    // from the layout.
    for (bool percent : {false, true}) {
        TkwUnicodeParser plain(text, 1252, nullptr);
        plain.Execute(percent);
        TkwUnicodeParser withBig(text, 932, big.get());
        withBig.Execute(percent);
    }
    std::string special(text);
    ConvertSpecialChars(special);
    ReplaceAnsiPercentCodes(special);
    return 0;
}
