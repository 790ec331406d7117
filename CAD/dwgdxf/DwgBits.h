#pragma once
// The growable DWG bit stream: writes every bit code of the format (the DWG writer builds its
// sections with it) and reads some of them (the summary-information section). Reads never pass
// the bytes in use: past them the cursor stays on the last byte and the missing bits read as 0.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/DwgCodes.h"
#include "CAD/base/Enums.h"
#include "platform/core/Exception.h"

namespace ravlin {

class EDWGBitsError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

enum TkwSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TkwDWGBits {
public:
    // An empty owned stream: ASize bytes (bits when ASizeInByte is false) of zeroed content.
    explicit TkwDWGBits(uint32_t aSize = 0, bool aSizeInByte = true);
    virtual ~TkwDWGBits() = default;
    TkwDWGBits(const TkwDWGBits&) = delete;
    TkwDWGBits& operator=(const TkwDWGBits&) = delete;

    virtual TkwDWGVersion GetVersion() const { return acR2000; }
    TkwDWGVersion Version() const { return GetVersion(); }

    // Re-initialisers, named after the ways a stream is made.
    void Create(uint32_t aSize, bool aSizeInByte);
    // Over caller memory (not owned; a write first copies it into an owned buffer).
    void CreateFromMemory(const uint8_t* memory, uint32_t aSize);
    // Over the bytes after the first BeginSentinel within MaxSize bytes and, with an EndSentinel,
    // up to its first occurrence after that.
    void CreateFromMemoryAndSentinel(const uint8_t* memory, uint32_t maxSize,
                                     std::span<const uint8_t> beginSentinel,
                                     std::span<const uint8_t> endSentinel);
    // Over an object record that starts with its MS size and ends with its CRC; ObjData is the
    // memory that may be read. Raises when the record does not fit or its CRC does not match.
    virtual void CreateFromDWGObjectData(std::span<const uint8_t> objData);
    void Clear();

    // The stream's own memory; raises "Byte array access error" when there is none.
    uint8_t* Data();
    std::span<const uint8_t> Bytes() const { return {FData, Size()}; }
    uint32_t AllocBlock() const { return FAllocBlock; }
    void SetAllocBlock(uint32_t value) {
        if (value > 250) FAllocBlock = value;
    }
    uint32_t CurByte() const { return FByte; }
    uint8_t CurBit() const { return FBit; }
    int64_t Position() const { return int64_t(FByte) * 8 + FBit; }
    void SetPosition(int64_t value) { SeekInBits(value, soBeginning); }
    int64_t BitSize() const { return FBitSize; }
    uint32_t Size() const { return static_cast<uint32_t>((FBitSize + 7) / 8); }
    std::span<const uint8_t> BeginSentinel() const { return FBeginSentinel; }
    std::span<const uint8_t> EndSentinel() const { return FEndSentinel; }
    size_t SaveToStream(std::ostream& stream) const;

    void GotoFirstBit() { SeekInBits(0, soBeginning); }
    void GotoLastBit() { SeekInBits(FBitSize, soBeginning); }
    int64_t Seek(int64_t bitOffset, TkwSeekOrigin origin) { return SeekInBits(bitOffset, origin); }
    int64_t SeekInBits(int64_t bitOffset, TkwSeekOrigin origin);
    int64_t SeekInBytes(int64_t byteOffset, TkwSeekOrigin origin) {
        return SeekInBits(byteOffset * 8, origin);
    }

    // Reading.
    uint8_t ReadBit();
    uint8_t ReadBB();
    int32_t ReadBS();
    int32_t ReadBL();
    uint8_t ReadRC();
    int16_t ReadRS();
    int32_t ReadRL();
    double ReadRD();
    double ReadBD();
    uint32_t ReadMS();
    virtual int32_t ReadOT() { return ReadBS(); }
    void ReadBytes(void* bytes, uint32_t count);
    uint64_t ReadBytesHandle(uint32_t aBytesCount);
    virtual uint64_t ReadHandle(uint8_t& aCode, uint64_t aRef);
    // A BS colour index.
    virtual TkwColorCAD ReadCMC();
    uint16_t ReadCRC8(bool aReadFromEndPos, bool aSwapByte);
    TTimeStamp ReadJulianDateIntAsTimeStamp(bool aReadMillSec, bool aReadBL);
    TDateTime ReadJulianDateIntAsDateTime(bool aReadMillSec, bool aReadBL);
    // Texts come back as UTF-8; CodePage 0 is the system ANSI code page.
    std::string ReadT(uint32_t aCodePage, bool aParseUnicode);
    virtual std::string ReadTV(uint32_t aCodePage, bool aParseUnicode) {
        return ReadT(aCodePage, aParseUnicode);
    }
    virtual std::string ReadAppInfoText();
    virtual std::string ReadSummaryInfoText();
    virtual std::string ReadFileDepListText();
    virtual std::string ReadXRecordText(bool xRecordStringConv, bool aParseUnicode);

    // Writing; each answers the number of bits written.
    uint32_t WriteBit(bool value);
    uint32_t WriteBit(uint8_t value) { return WriteBit(value != 0); }
    uint32_t WriteBit(uint8_t value, uint8_t mask) { return WriteBit((value & mask) != 0); }
    uint32_t WriteBB(uint8_t value);
    uint32_t WriteBS(int32_t value);
    uint32_t WriteBL(int32_t value);
    // Three bits of a byte count, then the bytes lowest first; up to seven bytes.
    uint32_t WriteBLL(uint64_t value);
    uint32_t WriteBD(double value);
    uint32_t WriteBT(double value);
    uint32_t WriteBE(const TFPoint& value);
    uint32_t WriteDD(double value, double defValue);
    uint32_t WriteRC(uint8_t value);
    uint32_t WriteRC(char value) { return WriteRC(static_cast<uint8_t>(value)); }
    uint32_t WriteRS(uint16_t value);
    uint32_t WriteRL(uint32_t value);
    uint32_t WriteRD(double value);
    uint32_t Write2RD(const TF2DPoint& value);
    uint32_t Write2RD(const TFPoint& value);
    uint32_t Write2BD(const TF2DPoint& value);
    uint32_t Write2BD(const TFPoint& value);
    uint32_t Write3RD(const TFPoint& value);
    uint32_t Write3BD(const TFPoint& value);
    uint32_t Write3DD(const TFPoint& value, const TFPoint& defValue);
    // The point in world coordinates when the extrusion is not (0, 0, 1).
    uint32_t Write3BDPreExtruded(const TFPoint& value, const TFPoint& extrusion);
    // The direction as 3BD, or (1, 0, 0) when there is none.
    uint32_t WriteXDirection(bool hasXDirection, const TFPoint& point);
    // The direction of an angle in radians in the extrusion's plane, in world coordinates;
    // (1, 0, 0) for an angle of 0.
    uint32_t WriteXDirection(double angle, const TFPoint& extrusion);
    uint32_t WriteMC(int32_t value);
    uint32_t WriteMCHandle(uint64_t value);
    uint32_t WriteMS(uint32_t value);
    virtual uint32_t WriteOT(int32_t value) { return WriteBS(value); }
    uint32_t WriteBytes(const void* bytes, uint32_t count, bool aFromBack = false);
    uint32_t WriteBytes(uint8_t value, uint32_t count);
    uint32_t WriteSentinel(std::span<const uint8_t> bytes);
    uint32_t WriteColorFlags(uint16_t flags) { return WriteBS(flags); }
    // R13 to R2000: one BS colour index for both.
    virtual uint32_t WriteCMC(const TkwColorCAD& color);
    virtual uint32_t WriteENC(const TkwColorCAD& color);
    // The BL colour value of R2004 and later: by layer, by block, RGB or index.
    uint32_t WriteCMCDirectly(const TkwColorCAD& color);
    virtual uint32_t WriteColorValue(uint16_t flags, const TkwColorCAD& color);
    virtual uint32_t WriteHandle(uint64_t handle, uint8_t code);
    uint32_t WriteHandleRecord(uint64_t handle, uint8_t code);
    uint32_t WriteCRC8(uint16_t init, bool aSwapBytes);
    uint32_t WriteJulianDateInt(const TTimeStamp& stamp, bool aWriteBL, bool aWriteMilSec);
    uint32_t WriteJulianDateInt(TDateTime dateTime, bool aWriteBL, bool aWriteMilSec);
    // Texts are UTF-8; CodePage 0 is the system ANSI code page.
    uint32_t WriteT(std::string_view value, uint32_t codePage, bool writeNullTerminator);
    virtual uint32_t WriteTV(std::string_view value, uint32_t codePage, bool writeNullTerminator) {
        return WriteT(value, codePage, writeNullTerminator);
    }
    virtual uint32_t WriteSummaryInfoText(std::string_view value);
    virtual uint32_t WriteAppInfoText(std::string_view value);
    virtual uint32_t WriteFileDepListText(std::string_view value);
    virtual uint32_t WriteXRecordText(std::string_view value, uint32_t codePage,
                                      bool xRecordStringConv, bool writeNullTerminator);

    // Patching at a bit position, and inserting at a byte position.
    uint32_t UpdateRC(int64_t offset, uint8_t value);
    uint32_t UpdateRS(int64_t offset, uint16_t value);
    uint32_t UpdateRL(int64_t offset, uint32_t value);
    void InsertBytes(uint32_t aBytePos, const void* bytes, uint32_t count);
    void InsertMS(uint32_t aBytePos, uint32_t value);

protected:
    // N bits (up to 57) of Value, first bit most significant, at the cursor.
    uint32_t PutBits(uint64_t value, unsigned n);
    // N bits (up to 57) at the cursor; bits past the bytes in use read as 0.
    uint64_t GetBits(unsigned n);
    std::string ReadCodePageText(uint32_t count, uint32_t codePage, bool parseUnicode);
    std::string ReadUtf16Text(uint32_t count);
    uint32_t WriteTextBytes(const std::string& bytes, bool terminator);

private:
    void Reset(uint32_t contentBytes, int64_t bitSize);
    void MakeOwned(uint32_t minCapacity);
    void SetCursor(int64_t bitPos);
    // Runs write at a bit position and comes back to where the cursor stood.
    template <class TWrite>
    uint32_t UpdateAt(int64_t offset, TWrite write);

    uint32_t FAllocBlock = 250;
    uint32_t FByte = 0;
    uint8_t FBit = 0;
    uint8_t* FData = nullptr;
    uint32_t FAllocatedBytes = 0;
    int64_t FBitSize = 0;
    uint32_t FCapacity = 0;
    std::vector<uint8_t> FBeginSentinel, FEndSentinel;
    bool FDoDispose = true;
    std::vector<uint8_t> FOwned;  // the owned buffer: FCapacity bytes and 8 spare ones
};

// R2004 and later colours: flagged values with true colours.
class TkwDWG2004Bits : public TkwDWGBits {
public:
    using TkwDWGBits::TkwDWGBits;
    TkwDWGVersion GetVersion() const override { return acR2004; }
    uint32_t WriteCMC(const TkwColorCAD& color) override;
    uint32_t WriteENC(const TkwColorCAD& color) override;
    uint32_t WriteColorValue(uint16_t flags, const TkwColorCAD& color) override;
};

// Summary-information texts in UTF-16.
class TkwDWG2007Bits : public TkwDWG2004Bits {
public:
    using TkwDWG2004Bits::TkwDWG2004Bits;
    std::string ReadSummaryInfoText() override;
};

class TkwDWG2010Bits : public TkwDWG2007Bits {
public:
    using TkwDWG2007Bits::TkwDWG2007Bits;
};

// The stream class of a version: a maker of an empty stream, or null when the version has none.
using TkwDWGBitsClass = std::unique_ptr<TkwDWGBits> (*)();
TkwDWGBitsClass DWGBitsClassForVersion(TkwDWGVersion version);
// With sentinels and memory: over the bytes between them; with memory: over it; with object
// data: over that record; else an empty stream of Size bytes. Null when the version has no
// class or sentinels come without memory.
std::unique_ptr<TkwDWGBits> CreateDWGBitsEx(TkwDWGVersion version, const uint8_t* memory,
                                            uint32_t size,
                                            std::span<const uint8_t> beginSentinel = {},
                                            std::span<const uint8_t> endSentinel = {},
                                            std::span<const uint8_t> objData = {});
std::unique_ptr<TkwDWGBits> CreateDWGBitsForVersion(TkwDWGVersion version, uint32_t aSize,
                                                    bool aSizeInByte);
std::unique_ptr<TkwDWGBits> CreateDWGBitsFromMemory(TkwDWGVersion version, const uint8_t* memory,
                                                    uint32_t aSize);

// Writes the fields a description lists (DwgEntityFields.h, DwgObjectFields.h,
// DwgPlotSettingsFields.h), the texts in the drawing's code page.
class TdwgFieldOut {
public:
    TdwgFieldOut(TkwDWGBits& ABits, TkwDWGVersion AVersion, uint32_t ACodePage)
        : FBits(ABits), FVersion(AVersion), FCodePage(ACodePage) {}

    TkwDWGVersion Version() const { return FVersion; }
    void B(bool v) { FBits.WriteBit(v); }
    void BB(uint8_t v) { FBits.WriteBB(v); }
    void RC(uint8_t v) { FBits.WriteRC(v); }
    void RS(int16_t v) { FBits.WriteRS(uint16_t(v)); }
    void RL(int32_t v) { FBits.WriteRL(uint32_t(v)); }
    void BS(int32_t v) { FBits.WriteBS(v); }
    void BL(int32_t v) { FBits.WriteBL(v); }
    void RD(double v) { FBits.WriteRD(v); }
    void BD(double v) { FBits.WriteBD(v); }
    void DD(double v, double def) { FBits.WriteDD(v, def); }
    // Before R2000 no bit stands for the default.
    void BT(double v) { FVersion < acR2000 ? FBits.WriteBD(v) : FBits.WriteBT(v); }
    void BE(const TFPoint& p) { FVersion < acR2000 ? FBits.Write3BD(p) : FBits.WriteBE(p); }
    void RD2(const TFPoint& p) { FBits.Write2RD(p); }
    void BD2(const TFPoint& p) { FBits.Write2BD(p); }
    void BD3(const TFPoint& p) { FBits.Write3BD(p); }
    void RD3(const TFPoint& p) { FBits.Write3RD(p); }
    void DD3(const TFPoint& p, const TFPoint& def) { FBits.Write3DD(p, def); }
    void CMC(const TkwColorCAD& color) { FBits.WriteCMC(color); }
    // An entity colour; flags of 0 leave them to the stream, which from R2004 writes the colour
    // as a true colour.
    void ENC(const TkwColorCAD& color, uint16_t flags) {
        if (FVersion < acR2004 || flags == 0) {
            FBits.WriteENC(color);
            return;
        }
        FBits.WriteColorFlags(flags);
        FBits.WriteColorValue(flags, color);
    }
    void H(uint64_t v) { FBits.WriteHandle(v, 0); }
    void T(const std::string& s) { FBits.WriteTV(s, FCodePage, false); }
    void TZ(const std::string& s) { FBits.WriteTV(s, FCodePage, true); }
    // Before R2007 its bytes in the drawing's code page with that code page's number; from
    // R2007 UTF-16.
    void XT(const std::string& s);
    // XT, ended before R2007 by a NUL its length counts and cut to 254 bytes: a reader of that
    // form may take the length as one byte.
    void XTZ(const std::string& s);
    // A handle as eight bytes, the highest first.
    void RH(uint64_t v) {
        for (int b = 7; b >= 0; --b) FBits.WriteRC(static_cast<uint8_t>(v >> (8 * b)));
    }
    void RB(const std::string& s, int32_t) { FBits.WriteBytes(s.data(), uint32_t(s.size())); }
    void BLL(uint64_t v) { FBits.WriteBLL(v); }
    // A reference of the handle stream with its code, written in place: the header section of
    // R2000 and R2004 keeps its references among its data (an object's go to its handle stream
    // through TdwgHandleOut).
    void HRef(uint64_t v, uint8_t code) { FBits.WriteHandle(v, code); }
    // Every item of the list, whatever the count visited before it.
    template <class TList, class TItem>
    void Items(TList& items, int32_t, uint64_t, TItem item) {
        for (auto& x : items) item(x);
    }
    // Bits nobody reads, as zeros.
    void Skip(uint64_t bits) {
        for (uint64_t i = 0; i < bits; ++i) FBits.WriteBit(false);
    }
    // Every code of Codes, each with the value Group(code) visits.
    template <class TGroup>
    void Groups(std::vector<int32_t>& codes, uint64_t, TGroup group) {
        for (int32_t code : codes) {
            BS(code);
            group(code);
        }
    }
    // Every item of the list written by Item(run visitor, item) into a run of its own, which
    // follows the count of its bytes.
    template <class TList, class TItem>
    void Run(TList& list, TItem item) {
        TkwDWGBits run;
        TdwgFieldOut out(run, FVersion, FCodePage);
        for (auto& x : list) item(out, x);
        BL(int32_t(run.Size()));
        FBits.WriteBytes(run.Bytes().data(), run.Size());
    }

private:
    TkwDWGBits& FBits;
    TkwDWGVersion FVersion;
    uint32_t FCodePage;
};
// Lists the handle references a description visits (HRef) with their reference codes, for the
// object's handle stream.
class TdwgHandleOut {
public:
    TdwgHandleOut(TkwDWGHandleArray& AHandles, TkwDWGVersion AVersion)
        : FHandles(AHandles), FVersion(AVersion) {}

    TkwDWGVersion Version() const { return FVersion; }
    void HRef(uint64_t v, uint8_t code) { FHandles.push_back({v, code}); }

private:
    TkwDWGHandleArray& FHandles;
    TkwDWGVersion FVersion;
};

class TkwDXFEntity;
class TkwDXFImageEnt;
struct TkwDirectExportData;

// "^I" and "^J" of a drawing's text as the tab and line feed a DWG text holds.
std::string DwgTextWithBreaks(std::string_view AText);

}  // namespace ravlin
