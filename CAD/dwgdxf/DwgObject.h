#pragma once
// The base of every decoder of an R13 to R2018 object: locating the object through the object
// map, its head (size, type, handle, extended data), its three streams, handles, owners,
// reactors, extension dictionaries and children, and the choice of decoder by type. Each
// object gets cursors that end where its own streams end, so a decoder can never read another
// object's bytes.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CAD/base/DwgCodes.h"
#include "CAD/base/ExtendedData.h"
#include "CAD/base/LargeBlocks.h"
#include "CAD/base/RecycledBlocks.h"
#include "CAD/dwgdxf/DwgBitCursor.h"
#include "CAD/dwgdxf/DwgColorReader.h"
#include "CAD/dwgdxf/DwgStringReader.h"
#include "CAD/dwgdxf/DwgThreadSlots.h"
#include "CAD/model/Entity.h"
#include "CAD/model/ExtendedDataItem.h"

namespace ravlin {

class TdwgReader;
class TdwgObject;

// The string stream of R2007 and later that ends where the handle stream starts, found from the
// flag bit before it; an empty cursor at DataStart when there are no texts.
TkwBitCursor DwgLocateStrings(const TkwBitCursor& c, uint64_t dataStart, uint64_t handleStart);

// What the type of an object makes: its decoder and its drawing object.
using TdwgDecoderFactory = std::unique_ptr<TdwgObject> (*)();
using TdwgEntityFactory = TkwOwned<> (*)();
struct TdwgObjectClass {
    TdwgDecoderFactory Decoder = nullptr;
    TdwgEntityFactory Entity = nullptr;
};
// The decoder of an internal type 1..98; a later registration replaces an earlier one.
void RegisterDwgObjectClass(int32_t internalType, TdwgObjectClass cls);
// Gives the type back its built-in decoder (none for the types not decoded yet).
void UnregisterDwgObjectClass(int32_t internalType);
// Null when the type has no decoder.
const TdwgObjectClass* FindDwgObjectClass(int32_t internalType);
// The internal type of a type read from the file; 0 for none. Raw 54 and 55 are reached only
// through the class list; 498 is the proxy entity; class numbers go through Classes.
int32_t DwgInternalType(int32_t rawType, const std::vector<int32_t>& classes);

// The table entry itself when a table took it, else nil: an entry no table took is freed with
// the reader, so nothing that outlives the read may keep it.

// Decoder D making drawing objects of class E.
template <class D, class E>
TdwgObjectClass DwgClassOf() {
    return {[]() -> std::unique_ptr<TdwgObject> { return std::make_unique<D>(); },
            []() -> TkwOwned<> { return MakeEntity<E>(); }};
}

// An object's handles its decoder reads and drops (its reactors, its children): most lists are
// short, so their blocks come back on the thread for the next decoder's.
using TdwgHandleList = std::vector<uint64_t, TkwLargeBlockAllocator<uint64_t>>;

// Extended data of one application, read into the item the drawing keeps it in.
using TdwgEEDItem = std::pair<uint64_t, std::unique_ptr<TkwExtendedDataItem>>;

class TdwgObject {
public:
    TdwgObject();
    virtual ~TdwgObject();
    TdwgObject(const TdwgObject&) = delete;
    TdwgObject& operator=(const TdwgObject&) = delete;
    // A decoder is made for every object read and freed soon after: its block waits on the
    // thread for the next decoder of its size.
    static void* operator new(size_t size) { return AllocateRecycled(size); }
    static void operator delete(void* object, size_t size) noexcept { FreeRecycled(object, size); }

    virtual bool CheckAnnotativeEED(const TkwCADExtendedData& data, uint64_t appHandle);
    virtual void ReadAnnotativeFlags(const TkwCADExtendedData& data);
    // The object's reader of texts on that cursor, made anew.
    TdwgStringReader& CreateStringReader(TkwBitCursor* cursor, TkwDWGVersion version);
    // Whether its texts' "\U+" and "\M+" escapes are decoded as they are read.
    virtual bool DecodesTextEscapes() const { return true; }
    virtual bool IndexOfChild(int32_t& index, uint64_t handle) const;
    virtual int32_t GetBitSize() const { return 0; }
    // The object of a handle or of a map entry: the one read already, else read now by this
    // decoder's reading (null when it cannot be read).
    TkwDXFEntity* FindObjectByHandle(uint64_t handle);
    TkwDXFEntity* GetObjectByIndex(int32_t mapIndex);
    virtual uint64_t GetChildHandle(int32_t index) const { return FChildren.at(index); }
    virtual int32_t GetChildCount() const { return static_cast<int32_t>(FChildren.size()); }
    virtual uint64_t GetObjectBeginning() const { return 0; }
    virtual TkwDXFEntity* GetOwnerEntity(TdwgReader*) { return FOwnerObject; }
    // The fields of the type, from the data cursor behind the common head.
    virtual void ReadData(TkwBitCursor& c) = 0;
    // One extended-data block: the application's item (1001), then the values read; when a
    // value does not fit the block, those before it, and the error goes on.
    virtual void ReadEEDItems(TkwBitCursor& c, TkwCADExtendedData& data, uint64_t appHandle);
    virtual void ReadEED(TkwBitCursor& c);
    virtual void ReadObjectCommon(TkwBitCursor& c);
    virtual void ReadTableEntryCommon(TkwBitCursor& c, int32_t& flags, std::string& name);
    virtual void Finish(TdwgReader* reader);
    virtual void SetBitSize(int32_t) {}
    virtual void SetObjectBeginning(uint64_t) {}
    virtual void ResolveOwner(TdwgReader* reader);
    virtual void ReadChildHandles(TkwBitCursor& c, int32_t flags);
    virtual void ReadChildren(TdwgReader* reader);
    virtual void ReadChildChain(TdwgReader* reader);
    virtual void ReadChildList(TdwgReader* reader);
    virtual void ReadOwnerAndReactors(TkwBitCursor& c);
    // The reactors and the extension dictionary that follow the owner handle.
    void ReadReactorsAndXDict();
    // Null when the type has no decoder, the object does not lie in the source or the decoder
    // rejected it.
    virtual std::unique_ptr<TdwgObject> ReadObject(int64_t location, int32_t mapIndex,
                                                   uint64_t handle);
    // Reads the object at Location into Object; false, with nothing read, when the object
    // there is not of Type.
    virtual bool ReadObjectInto(int64_t location, TdwgObject& object, int32_t mapIndex,
                                int32_t type);
    virtual void CreateObjectForType(int32_t type, std::unique_ptr<TdwgObject>& object,
                                     uint64_t handle);
    virtual bool IsEntity() const { return false; }
    virtual void SetReader(TdwgReader* reader);
    virtual int32_t AddToOwner(TkwDXFEntity* group);

    // Helpers of the decoders. Every object reads a few handles: inline.
    uint64_t ReadHandleRef() {
        uint8_t code = 0;
        return ReadHandleRefCode(code);
    }
    uint64_t ReadHandleRefCode(uint8_t& code) {
        const uint64_t value = DwgReadH(*FPHnds, code);
        return DwgResolveHandle(code, value, FHandle);
    }
    void ReadText(std::string& s);
    void ReadTextEscaped(std::string& s);
    TkwColorCAD ReadColor(TkwBitCursor& c);
    void SetLineWeightIndex(uint32_t index) { FLineWeight = DwgLineWeightFromIndex(index); }
    void MarkIncorrect() { FCorrectData = false; }

    // The drawing object; the reader's store keeps it (see TkwReaderStore).
    TkwDXFEntity* Entity() const { return FEntityPtr; }
    // Keeps a new drawing object for this decoder in the reader's store; one it replaces that
    // was never placed is dropped.
    void SetEntity(TkwOwned<> entity);
    // Writes into an object the drawing holds already in place of a new one.
    void UseModelEntity(TkwDXFEntity* entity);
    // Drops the drawing object unless the drawing held it already: the decoder failed before
    // placing it.
    void DropEntity();
    uint64_t Handle() const { return FHandle; }
    void SetHandle(uint64_t handle) { FHandle = handle; }
    uint64_t Owner() const { return FOwner; }
    uint64_t XDict() const { return FXDict; }
    bool CorrectData() const { return FCorrectData; }
    int32_t AnnotativeFlags() const { return FAnnotativeFlags; }
    uint64_t Sibling() const { return FSibling; }
    std::span<const uint64_t> Reactors() const { return FReactors; }
    const std::vector<TdwgEEDItem>& EEDDataList() const { return FEEDataList; }
    TdwgStringReader* StringReader() const { return FStringReader.Get(); }
    TdwgReader* Reader() const { return FReader; }
    int32_t MapIndex() const { return FMapIndex; }

protected:
    friend class TdwgFieldIn;
    friend class TdwgRunIn;

    // Room for Count items of at least MinBits each in C; raises otherwise. Asked before every
    // list is made, nearly always with a constant MinBits: inline, so that the division by it
    // is a multiplication.
    static void CheckCount(const TkwBitCursor& c, int64_t count, uint64_t minBits) {
        if (count < 0 || uint64_t(count) > BitCursorRemaining(c) / minBits) [[unlikely]]
            ThrowCountPastData();
    }
    [[noreturn]] static void ThrowCountPastData();
    TkwDWGVersion ReaderVersion() const;
    // The fields of D's description from C (and what else the description asks for).
    template <class TData, class... TMore>
    void ReadObjectFields(TkwBitCursor& c, TData& d, TMore&&... more);
    // GetObjectByIndex's read of an entry not read yet.
    TkwDXFEntity* ReadMapObject(int32_t mapIndex);
    // Reads the head into this decoder; the caller created it for the object's type.
    bool ReadHead(TkwBitCursor& c, uint64_t dataStart, uint64_t handleStart, int32_t mapIndex);

    TdwgHandleList FChildren;
    int32_t FChildIndex = 0;
    std::vector<TdwgEEDItem> FEEDataList;
    uint64_t FDataEnd = 0;
    TkwDXFEntity* FEntityPtr = nullptr;
    bool FReused = false;
    uint64_t FHandle = 0;
    uint64_t FHndsStart = 0;
    TkwBitCursor FDataCursor;  // the data stream
    TkwBitCursor FHnds;        // the handle stream from R2007
    TkwBitCursor FStrs;        // the string stream from R2007
    TkwBitCursor* FPHnds = &FDataCursor;
    uint64_t FOwner = 0;
    TkwDXFEntity* FOwnerObject = nullptr;
    TdwgHandleList FReactors;
    int32_t FReactorsCount = 0;
    TdwgReader* FReader = nullptr;
    uint64_t FStrsStart = 0;
    int32_t FSubEnts = 0;
    bool FXDicHandlePresent = false;
    uint64_t FXDict = 0;
    double FLineWeight = -1.0;
    uint64_t FSibling = 0;
    uint64_t FFirstChildHandle = 0, FLastChildHandle = 0;
    bool FCorrectData = true;
    int32_t FAnnotativeFlags = 0;
    TdwgStringReaderSlot FStringReader;
    std::shared_ptr<IColorReader> FColorReader;
    int32_t FMapIndex = -1;
};

// Reads the fields of a run of whole bytes (an XRecord's items: bytes, shorts, longs, doubles,
// texts and raw bytes) from a copy of the run on a byte boundary, with plain loads instead of the
// bit cursor's shifts. Every read is checked against the run's end as TdwgFieldIn's are, with the
// same errors. Texts of extended data are read in the version's form, 8-bit ones naming no code
// page in codePage.
class TdwgRunIn {
public:
    TdwgRunIn(std::span<const uint8_t> bytes, TkwDWGVersion version, uint16_t codePage)
        : FAt(bytes.data()),
          FEnd(bytes.data() + bytes.size()),
          FC(MakeBitCursor(bytes)),
          FVersion(version),
          FCodePage(codePage) {}

    TkwDWGVersion Version() const { return FVersion; }
    bool AtEnd() const { return FAt >= FEnd; }
    // Items, each read by Item(this visitor, item) into the item List.emplace_back gives, until
    // the run ends; an item that passes the run's end raises, taken back first.
    template <class TList, class TItem>
    void Items(TList& list, TItem item) {
        while (!AtEnd()) {
            auto& x = list.emplace_back();
            try {
                item(*this, x);
            } catch (...) {
                list.pop_back();
                throw;
            }
        }
    }
    void RC(uint8_t& v) { v = Take<uint8_t>(); }
    void RS(int16_t& v) { v = int16_t(Take<uint16_t>()); }
    void RL(int32_t& v) { v = int32_t(Take<uint32_t>()); }
    void RD(double& v) { v = dwg_detail::Sanitize(std::bit_cast<double>(Take<uint64_t>())); }
    void RD3(TFPoint& p) {
        RD(p.X);
        RD(p.Y);
        RD(p.Z);
    }
    void XT(std::string& s) {
        TextsFrom();
        XTexts().ReadXText(s);
        TextsTo();
    }
    void RB(std::string& s, int32_t count) {
        s.assign(reinterpret_cast<const char*>(Raw(count)), size_t(count));
    }
    // The same for a target that keeps its text or bytes itself: Target.ReadXText(string
    // reader), Target.ReadRaw(bytes, the run's bytes left after them).
    template <class TTarget>
    void XT(TTarget& target) {
        TextsFrom();
        target.ReadXText(XTexts());
        TextsTo();
    }
    template <class TTarget>
    void RB(TTarget& target, int32_t count) {
        const uint8_t* bytes = Raw(count);
        target.ReadRaw(std::span<const uint8_t>(bytes, size_t(count)), Left());
    }

private:
    size_t Left() const { return size_t(FEnd - FAt); }
    // The next sizeof(T) bytes, lowest first.
    template <class T>
    T Take() {
        if (sizeof(T) > Left()) [[unlikely]]
            DwgThrowPastEnd();
        T v = 0;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&v, FAt, sizeof v);
        else
            for (size_t i = 0; i < sizeof(T); ++i) v |= T(T(FAt[i]) << (8 * i));
        FAt += sizeof(T);
        return v;
    }
    // Count raw bytes; a count the run cannot hold raises.
    const uint8_t* Raw(int32_t count) {
        if (count < 0 || size_t(count) > Left()) [[unlikely]] {
            TextsFrom();
            TdwgObject::CheckCount(FC, count, 8);
        }
        const uint8_t* bytes = FAt;
        FAt += count;
        return bytes;
    }
    // The texts are read through the string reader, on a bit cursor over the run: it starts
    // where the plain reads have come to, and they go on from where it ends (on a whole byte).
    void TextsFrom() { FC.Pos = 8 * uint64_t(FAt - FC.Data); }
    void TextsTo() { FAt = FC.Data + (FC.Pos >> 3); }
    // The reader of texts, on the run, made at the first.
    TdwgStringReader& XTexts() {
        if (!FXTexts) [[unlikely]]
            FXTexts.emplace().Make(FVersion, &FC, FCodePage, false);
        return *FXTexts->Get();
    }

    // The plain reads' place in the run and its end.
    const uint8_t* FAt;
    const uint8_t* FEnd;
    TkwBitCursor FC;
    TkwDWGVersion FVersion;
    uint16_t FCodePage;
    // Made at the first text: most readers of fields read none, and an empty slot's end is a
    // test where a made one's asks its kind.
    std::optional<TdwgStringReaderSlot> FXTexts;
};

// Reads the fields a description lists (DwgEntityFields.h, DwgObjectFields.h,
// DwgPlotSettingsFields.h) from the data stream, the texts through the object's string reader
// and the colours through its colour reader.
class TdwgFieldIn {
public:
    TdwgFieldIn(TkwBitCursor& c, TkwDWGVersion version, TdwgObject& object)
        : FC(c), FVersion(version), FObject(object) {}

    TkwDWGVersion Version() const { return FVersion; }
    void B(bool& v) { v = DwgReadB(FC) != 0; }
    void BB(uint8_t& v) { v = DwgReadBB(FC); }
    void RC(uint8_t& v) { v = DwgReadRC(FC); }
    void RS(int16_t& v) { v = DwgReadRS(FC); }
    void RL(int32_t& v) { v = DwgReadRL(FC); }
    void BS(int32_t& v) { v = DwgReadBS(FC); }
    void BL(int32_t& v) { v = DwgReadBL(FC); }
    void RD(double& v) { v = DwgReadRD(FC); }
    void BD(double& v) { v = DwgReadBD(FC); }
    void DD(double& v, double def) { v = DwgReadDD(FC, def); }
    void BT(double& v) { v = DwgReadBT(FC, FVersion); }
    void BE(TFPoint& p) { DwgReadBE(FC, FVersion, p); }
    void RD2(TFPoint& p) {
        p.X = DwgReadRD(FC);
        p.Y = DwgReadRD(FC);
    }
    void BD2(TFPoint& p) {
        p.X = DwgReadBD(FC);
        p.Y = DwgReadBD(FC);
    }
    void BD3(TFPoint& p) { DwgRead3BD(FC, p); }
    void RD3(TFPoint& p) { DwgRead3RD(FC, p); }
    void DD3(TFPoint& p, const TFPoint& def) {
        p.X = DwgReadDD(FC, def.X);
        p.Y = DwgReadDD(FC, def.Y);
        p.Z = DwgReadDD(FC, def.Z);
    }
    void CMC(TkwColorCAD& color) { color = FObject.ReadColor(FC); }
    // An entity colour through the object's colour reader, with the flags it read.
    void ENC(TkwColorCAD& color, uint16_t& flags) {
        IColorReader* colors = FObject.FColorReader.get();
        if (!colors) throw EdwgError("DWG entity colour without a colour reader");
        colors->SetObject(&FObject);
        color = colors->ReadENC(&FC);
        flags = colors->GetFlags();
    }
    // A reference in the handle stream, resolved against the object's handle.
    void HRef(uint64_t& v, uint8_t) { v = FObject.ReadHandleRef(); }
    // A handle kept in the data stream; a relative one is resolved against the object's own.
    void H(uint64_t& v) {
        uint8_t code = 0;
        const uint64_t value = DwgReadH(FC, code);
        v = DwgResolveHandle(code, value, FObject.Handle());
    }
    void T(std::string& s) { FObject.ReadText(s); }
    void TZ(std::string& s) {
        FObject.ReadText(s);
        if (!s.empty() && s.back() == '\0') s.pop_back();
    }
    // A handle as eight bytes, the highest first.
    void RH(uint64_t& v) { v = DwgReadHandleBytes(FC, 8); }
    // A text of extended data, in the data stream in every version; its reader is made at the
    // first.
    void XT(std::string& s) { XTexts().ReadXText(s); }
    // A text of extended data ended by a NUL before R2007; the 8-bit reader drops the NUL.
    void XTZ(std::string& s) { XT(s); }
    // Count raw bytes; a count the data cannot hold raises.
    void RB(std::string& s, int32_t count) {
        CheckRaw(count);
        s.resize(size_t(count));
        DwgReadRaw(FC, s.data(), s.size());
    }
    void BLL(uint64_t& v) { v = DwgReadBLL(FC); }
    // A list of Count items, each of at least MinBits, read by Item; a count the data cannot
    // hold raises before anything is made.
    template <class TList, class TItem>
    void Items(TList& items, int32_t count, uint64_t minBits, TItem item) {
        TdwgObject::CheckCount(FC, count, minBits);
        items.resize(size_t(count));
        for (auto& x : items) item(x);
    }
    // Bits nobody reads, passed over.
    void Skip(uint64_t bits) { BitCursorAdvance(FC, bits); }
    // Group codes, each a BS code kept in Codes and the value Group(code) visits, until Group
    // answers false or the data reaches End.
    template <class TGroup>
    void Groups(std::vector<int32_t>& codes, uint64_t end, TGroup group) {
        while (FC.Pos < end) {
            int32_t code = 0;
            BS(code);
            codes.push_back(code);
            if (!group(code)) return;
        }
    }
    // A run of items of whole bytes behind the count of its bytes: each read by Item(run
    // visitor, item) into the item List.emplace_back gives, until the run ends (TdwgRunIn::Items).
    // A count the data cannot hold raises before any item is made. A list that keeps the run
    // gives the room it is copied into, List.Room(bytes) (null for none), and one that reads its
    // items later passes over them itself, List.Walk(run, version), raising where reading would.
    template <class TList, class TItem>
    void Run(TList& list, TItem item) {
        int32_t bytes = 0;
        BL(bytes);
        TdwgObject::CheckCount(FC, bytes, 8);
        if (bytes == 0) return;
        const size_t n = size_t(bytes);
        uint8_t* kept = nullptr;
        if constexpr (requires { list.Room(n); }) kept = list.Room(n);
        // The run is read from plain bytes: where it lies when it starts on a byte boundary, else
        // from one shifted copy of it.
        TdwgThreadBytes<kRunKept> copy;
        const uint8_t* at = FC.Data + (FC.Pos >> 3);
        if (kept || (FC.Pos & 7)) {
            uint8_t* to = kept ? kept : copy.Take(n);
            DwgReadRaw(FC, to, n);
            at = to;
        } else {
            BitCursorAdvance(FC, 8 * uint64_t(n));
        }
        const std::span<const uint8_t> run(at, n);
        if constexpr (requires { list.Walk(run, FVersion); })
            list.Walk(run, FVersion);
        else
            TdwgRunIn(run, FVersion, TextCodePage()).Items(list, item);
    }
    // The code page of the object's texts, for 8-bit texts of extended data that name none.
    uint16_t TextCodePage() const {
        const TdwgStringReader* own = FObject.StringReader();
        return own ? own->OwnCodePage() : 0;
    }

private:
    // The bytes of a run's copy the thread keeps for the next.
    static constexpr size_t kRunKept = 256 * 1024;

    // The reader of extended-data texts, made at the first.
    TdwgStringReader& XTexts() {
        if (!FXTexts) [[unlikely]]
            FXTexts.emplace().Make(FVersion, &FC, TextCodePage(), false);
        return *FXTexts->Get();
    }
    void CheckRaw(int32_t count) const {
        if (count < 0 || uint64_t(count) > BitCursorRemaining(FC) / 8) [[unlikely]]
            TdwgObject::CheckCount(FC, count, 8);
    }

    TkwBitCursor& FC;
    TkwDWGVersion FVersion;
    TdwgObject& FObject;
    // Made at the first text: most readers of fields read none, and an empty slot's end is a
    // test where a made one's asks its kind.
    std::optional<TdwgStringReaderSlot> FXTexts;
};

template <class TData, class... TMore>
void TdwgObject::ReadObjectFields(TkwBitCursor& c, TData& d, TMore&&... more) {
    TdwgFieldIn in(c, ReaderVersion(), *this);
    DwgFields(in, d, std::forward<TMore>(more)...);
}

}  // namespace ravlin
