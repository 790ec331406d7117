#pragma once
// Windows metafiles (WMF, placeable or not) turned into the records of an enhanced metafile, so
// that everything after loading sees EMF only. Objects keep the WMF numbering (each new one takes
// the lowest free slot; slot n is EMF object n + 1), 16-bit points become the 16-bit EMF records,
// texts are decoded with the character set of the selected font, and the placeable header's box
// becomes the EMF frame. Free of Qt.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The key of the placeable header that may precede a WMF.
constexpr uint32_t WMF_PLACEABLE_KEY = 0x9AC6CDD7;

// True when the bytes begin like a WMF: a placeable header, or a memory or disk metafile header.
bool IsWmfData(std::span<const uint8_t> data);

struct WmfTranslation {
    std::vector<uint8_t> Emf;
    size_t Skipped = 0;  // damaged records, and records without an EMF form, passed over
    std::string Error;   // why the records ended before META_EOF; empty when they did not
};

// Raises EMetafileError when the data is not a WMF. A damaged record is passed over; a record
// whose size cannot be trusted ends the translation, keeping what came before.
WmfTranslation TranslateWmf(std::span<const uint8_t> wmf);

// The Windows code page of a font character set (0 for the process's ANSI code page).
int32_t CodePageOfCharset(uint8_t charset);

}  // namespace platform
