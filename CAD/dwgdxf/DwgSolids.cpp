#include "CAD/dwgdxf/DwgSolids.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CAD/acis/SatParser.h"
#include "CAD/dwgdxf/DwgDataStorage.h"
#include "CAD/dwgdxf/DwgEntityFields.h"
#include "CAD/dwgdxf/DwgReader.h"
#include "CAD/model/AcisEntities.h"

namespace ravlin {

namespace {

constexpr size_t kRawBlockSize = 1024;

// The end record of binary ACIS data, and that of SAT text.
constexpr std::string_view kBinaryEndMarker(
    "End\x0E\x02of\x0E\x04"
    "ACIS\x0D\x04"
    "data",
    17);
constexpr std::string_view kTextEndMarker("End-of-ACIS-data");

// The block of SAT text from at on, as its lines are read: a tab is a space, and '^' is
// followed by a space.
void AdaptSatBlock(std::string& text, size_t at) {
    // Tabs are few: each found by the library's search rather than every character compared.
    for (size_t tab = text.find('\t', at); tab != std::string::npos; tab = text.find('\t', tab + 1))
        text[tab] = ' ';
    if (text.find('^', at) == std::string::npos) return;
    const std::string block = text.substr(at);
    text.resize(at);
    // A run up to each caret at a time.
    std::string_view rest(block);
    for (size_t caret; (caret = rest.find('^')) != std::string_view::npos;
         rest.remove_prefix(caret + 1)) {
        text.append(rest.substr(0, caret + 1));
        text += ' ';
    }
    text.append(rest);
}

}  // namespace

uint64_t TdwgUndefinedEntity::DataEnd(const TkwBitCursor& c) const {
    // Before R2007 the size in the head says where the data ends; later the data cursor ends
    // where the handles begin.
    if (Version() < acR2007 && GetBitSize() > 0)
        return std::min(c.End, GetObjectBeginning() + uint64_t(GetBitSize()));
    return c.End;
}

void TdwgACISEntity::ReadEntityData(TkwBitCursor& c) {
    auto& acis = EntityAs<TkwDXFACISEntity>();
    const bool storage = Version() >= acR2013 && FReader->DataStorage();
    const uint64_t end = DataEnd(c);
    // A block that runs past the data ends the text with the blocks before it.
    const auto fits = [&c, end](int32_t size) {
        return c.Pos <= end && uint64_t(uint32_t(size)) <= (end - c.Pos) / 8;
    };
    TdwgAcisData d;
    ReadObjectFields(c, d, storage, fits);
    acis.SetProprietaryData({});
    acis.SetEncoded(d.Flags != 0);
    if (storage) {
        ReadFromDataStorage();
    } else if (d.VersionHead == kDwgAcisVersionHead) {
        // The version, not the bits before it, says which form follows: surfaces and the later
        // files store both forms behind the same bits.
        acis.SetEncoded(d.InBlocks());
        if (d.InBlocks())
            SetSatText(d.Blocks);
        else
            ReadRaw(c);
    }
    MoveToDataEnd(c);
}

void TdwgACISEntity::SetSatText(const std::vector<std::string>& blocks) {
    std::string text;
    for (const std::string& block : blocks) {
        const size_t at = text.size();
        text += block;
        AdaptSatBlock(text, at);
    }
    auto& acis = EntityAs<TkwDXFACISEntity>();
    acis.SetProprietaryText(std::move(text));
    acis.SetProprietaryDataDecoded(false);
}

void TdwgACISEntity::ReadRaw(TkwBitCursor& c) {
    const uint64_t end = DataEnd(c);
    std::string bytes;
    size_t searched = 0;
    while (c.Pos < end) {
        const size_t n = std::min<uint64_t>(kRawBlockSize, (end - c.Pos) / 8);
        if (n == 0) break;
        const size_t before = bytes.size();
        bytes.resize(before + n);
        DwgReadRaw(c, bytes.data() + before, n);
        size_t at = bytes.find(kBinaryEndMarker, searched);
        if (at == std::string::npos) at = bytes.find(kTextEndMarker, searched);
        if (at != std::string::npos) {
            bytes.resize(at);
            break;
        }
        // A marker may begin in the last bytes of this block and end in the next.
        searched =
            bytes.size() >= kBinaryEndMarker.size() ? bytes.size() - kBinaryEndMarker.size() : 0;
    }
    LoadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool TdwgACISEntity::ReadFromDataStorage() {
    const TkwSegmentedFile* storage = FReader->DataStorage();
    const TkwDataSegmentEntry entry = storage->GetDataEntry(storage->IndexOf(Handle()));
    if (entry.EntryType != etACISBin || !entry.Data) return false;
    LoadMemory(entry.Data, entry.DataSize);
    return true;
}

void TdwgACISEntity::LoadMemory(const uint8_t* data, size_t size) {
    auto& acis = EntityAs<TkwDXFACISEntity>();
    acis.SetDelimiter(' ');
    acis.LoadFromMemory(data, size, false);
    acis.SetIncorrectAttribsChecked(true);
}

}  // namespace ravlin
