#pragma once
// The DXF readers. The lexical layer gives the bytes of a text or binary DXF file in memory as a
// sequence of group code / value pairs: values stay in the file's bytes until a caller asks for
// them; numbers of the code's own kind are converted once, while the pair is read. On top of it
// the reading pass (DxfReadingPass.cpp) drives the reader objects into a drawing database, and
// the services the reader objects use, look-ups among them, are in DxfReaderServices.cpp.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CAD/dwgdxf/DxfEEDItems.h"
#include "CAD/dwgdxf/ReaderStore.h"
#include "platform/core/StreamErrors.h"

namespace platform {
class TStream;
}

namespace ravlin {

class TdxfDictionaryLinks;
class TdxfObject;
struct TdxfNameRow;
class TkwDXFConverter;
class TkwDXFEntity;

// The 22 bytes in front of a binary DXF file.
inline constexpr std::string_view kBinaryDXFSentinel{"AutoCAD Binary DXF\r\n\x1A\0", 22};

// The reader of text DXF. The data must outlive the reader; it is never copied. Without a
// database the reader gives pairs only.
class TdxfReader {
public:
    explicit TdxfReader(std::span<const uint8_t> AData, TkwDXFConverter* AConv = nullptr);
    virtual ~TdxfReader();
    TdxfReader(const TdxfReader&) = delete;
    TdxfReader& operator=(const TdxfReader&) = delete;

    // Reads the next pair. At the end of the data the pair is (0, "SEQEND").
    virtual void Next();

    int32_t Code() const { return FCode; }
    // The value as the file's bytes (valid until the next pair).
    std::string_view Value() const;
    // The value as UTF-8: from the code page before R2007, as UTF-8 from R2007 on.
    std::string StrValue() const;
    // StrValue with its "\U+" and "\M+" escapes decoded.
    std::string UValue() const;
    // UValue as a view: of the file's bytes where they need no decoding (valid for the whole
    // read), otherwise of ADecoded, which then holds the value.
    std::string_view NameValue(std::string& ADecoded) const;
    // UValue as a view valid until the next pair: of the value itself where it needs no
    // decoding, otherwise of ADecoded. Numbers read from text take it, without a copy.
    std::string_view PairValue(std::string& ADecoded) const;
    virtual int32_t IntValue();
    virtual double FloatValue();
    virtual uint64_t HandleValue();

    // The drawing's version (a TkwDWGVersion) and code page (0: the system's ANSI code page),
    // which decide how StrValue decodes text; the header reader sets them as it goes.
    uint8_t Version() const { return FVersion; }
    void SetVersion(uint8_t AVersion) { FVersion = AVersion; }
    int32_t CodePage() const { return FCodePage; }
    void SetCodePage(int32_t ACodePage) { FCodePage = ACodePage; }

    // True on the pair (0, "EOF") exactly, and at the end of the data.
    bool AtEnd() const;
    // Moves the read position to the next CR or LF byte (or the end of the data).
    void SkipLine();
    // Keeps the current value as a comment of the file.
    void AddComment();
    // The last comment, upper-cased; empty when there is none.
    std::string FileInfo() const;
    const std::vector<std::string>& FileInfoList() const { return FFileInfo; }
    // Whether the file's first comment is the library's default drawing comment, which its
    // DXF writer puts first.
    bool WrittenByThisLibrary() const;
    // Lines read so far: two per pair, for error messages.
    int32_t Line() const { return FLine; }
    // The bytes behind the current pair: a bound on what the rest of the file can describe.
    size_t BytesLeft() const { return AtLimit() ? 0 : FLimit - FPos; }
    // A flag another thread may raise to end the read after the current pair.
    void SetStopRequest(const std::atomic<bool>* AStop) { FStop = AStop; }

    // ---- the reading pass ----

    // Reads the whole file into the drawing database, which is emptied first. Any error is
    // raised again as "DXF read error on line %d: %s" with the last value and the cause; the
    // database then keeps what was read, finished as after a complete read.
    void Read();

    // ---- the services the reader objects use ----

    TkwDXFConverter* Conv() const { return FConverter; }
    // A handle read from the file: the largest one becomes the database's.
    void NoteHandle(uint64_t AHandle);
    void SetMaxHandle(uint64_t AHandle);
    uint8_t VersionFromString(std::string_view AText) const;
    // Announces a new model entity.
    void DoCreate(TkwDXFEntity* AEntity);
    // Reports the read position after each object.
    void DoProgress();
    // Keeps the extended data of an entity until the read ends. An entity of the store that
    // the database drops before then (an external reference's block emptied as it loads) is
    // passed over; any other must stay alive or be forgotten.
    void AddExtendedData(TkwDXFEntity* AEntity, TdxfEEDItems&& AItems);
    void ForgetExtendedData(const TkwDXFEntity* AEntity);
    // Forgets what the reader keeps of a tree about to be freed: the data of an entity and of
    // everything it holds, also of entities read before it (a layout block holds what the
    // ENTITIES section put into it), and the layout blocks among them.
    void ForgetTree(TkwDXFEntity* ARoot);
    size_t PendingExtendedData() const { return FDXFEED.size() - FForgottenEED; }
    // Makes the dictionary of that handle the entity's extension dictionary, unless the
    // entity's handle has one already; a dictionary not read yet is made empty and filled when
    // it comes.
    void AttachExtensionDictionary(TkwDXFEntity* AEntity, uint64_t ADictionary);
    // Table entries by name: the entry, or null while the table does not hold it yet (the
    // caller then stores a link by name).
    TkwDXFEntity* GetLayers(std::string_view AName);
    TkwDXFEntity* GetLTypes(std::string_view AName);
    TkwDXFEntity* GetStyles(std::string_view AName);
    TkwDXFEntity* GetDimStyles(std::string_view AName);
    TkwDXFEntity* GetMStyles(std::string_view AName);
    TkwDXFEntity* GetBlockRecords(std::string_view AName);
    // An entity of line type BYLAYER read before the table holds that entry: it is given the
    // entry once the read has added it. False when the entity cannot wait so (the caller then
    // stores a link by name).
    bool DeferByLayer(TkwDXFEntity* AEntity);
    void ApplyDeferredByLayer();
    // Entries by handle: null for handle 0 and while the entry is not read yet.
    TkwDXFEntity* GetHStyles(uint64_t AHandle);
    TkwDXFEntity* GetHBlockRecords(uint64_t AHandle);
    TkwDXFEntity* GetMHStyles(uint64_t AHandle);
    TkwDXFEntity* GetHTableStyles(uint64_t AHandle);
    TkwDXFEntity* GetHImageDefs(uint64_t AHandle);
    // A field by handle: from the file's field list while the read lasts, afterwards from the
    // drawing's (made when missing); null for handle 0 and while the field is not read yet.
    TkwDXFEntity* GetHFields(uint64_t AHandle);
    // The APPID table entry of an application, created when missing; null when the database
    // cannot make one.
    TkwDXFEntity* GetAppIDEnt(std::string_view AName);
    // The text styles by the file names and faces of their fonts (any case), once the STYLE
    // table is read; the first style of a font name is kept.
    void AddStyleByFont(std::string_view AFont, TkwDXFEntity* AStyle);
    TkwDXFEntity* StyleByFont(std::string_view AFont) const;
    // The blocks of the layouts: 0 model space, 1 the first paper space, then the others.
    const std::vector<TkwDXFEntity*>& Papers() const { return FPapers; }
    // Takes a block into the layout blocks when its name makes it one.
    void RegisterPaperBlock(TkwDXFEntity* ABlock);
    // Makes the model space block and the first paper space block when they are missing.
    void EnsurePaperBlocks();
    // The block of the record of that handle becomes the layout block of space 0 (model) or 1
    // (the first paper space), before any name: files of other programs may name the records
    // otherwise. The first choice by handle of each space stands.
    void UseSpaceBlockOfRecord(size_t ASpace, uint64_t ARecord);
    // The root dictionary: the first DICTIONARY read; null once something dropped it.
    TkwDXFEntity* NamedObjects();
    void SetNamedObjects(TkwDXFEntity* ADictionary);
    // The viewport to become the database's active one.
    void SetActiveVPort(TkwDXFEntity* AVPort) { FActiveVPort = AVPort; }
    // The dictionaries and dictionary-entry placeholders of the OBJECTS section.
    TdxfDictionaryLinks& Dictionaries();
    // The reader row of a (0, name) pair, as FindDxfName; a run of objects of one name is
    // looked up once.
    const TdxfNameRow* RowOf(std::string_view AName);
    // A reader object of that row read to its end and holding nothing, made new in place for
    // the next object of its row; null when there is none.
    std::unique_ptr<TdxfObject> TakeSpare(const TdxfNameRow* ARow);
    void KeepSpare(const TdxfNameRow* ARow, std::unique_ptr<TdxfObject> AObject);

    // Where the objects this read makes are kept.
    TkwReaderStore& Store() { return FStore; }
    // The standard text style, line types and layer 0 made when missing, the line types
    // BYBLOCK, BYLAYER and CONTINUOUS and layer 0 first in their tables, and the active
    // viewport found; entities that name table entries by index need this order.
    void ApplyReadDefaults();

protected:
    bool AtLimit() const { return FPos >= FLimit; }
    void SetSynthValue(std::string_view AValue);

    // First, so that it goes last: what the read made lives in its store.
    TkwReaderStore FStore;
    TkwDXFConverter* FConverter;
    // Extended data by entity, in the order read. An entity may have no handle yet (files
    // without handles), so its data cannot wait under its handle.
    struct TdxfPendingEED {
        TkwDXFEntity* Entity;
        TkwStoreRef Ref;  // empty for an entity outside the store
        TdxfEEDItems Items;
    };
    std::vector<TdxfPendingEED> FDXFEED;
    // Where each entity's data stands in FDXFEED, so a freed tree is forgotten in the time of
    // its own size.
    std::unordered_multimap<const TkwDXFEntity*, size_t> FEEDIndex;
    size_t FForgottenEED = 0;
    std::vector<TkwDXFEntity*> FPapers;
    // The space blocks chosen by handle, and those made for lack of one.
    TkwDXFEntity* FSpaceByHandle[2] = {nullptr, nullptr};
    std::vector<TkwDXFEntity*> FMadePapers;
    TkwStoreRef FNamedObjects;
    TkwDXFEntity* FActiveVPort = nullptr;
    std::unique_ptr<TdxfDictionaryLinks> FDictionaryLinks;
    // Entities given an extension dictionary by this read, with the handle of their record.
    std::unordered_map<const TkwDXFEntity*, uint64_t> FExtDictOwners;
    std::map<std::string, TkwDXFEntity*> FStylesByFont;
    // The entities waiting for BYLAYER: a file without a line-type table has one per entity,
    // and a place in the store costs a fraction of a link.
    std::vector<TkwStoreRef> FByLayerPending;
    std::string FRowName;
    const TdxfNameRow* FRowOfName = nullptr;
    bool FRowKnown = false;
    // One finished reader object of each renewing row: objects of a few kinds alternate
    // through a section, and each reader object is a kilobyte to allocate and clear.
    std::vector<std::pair<const TdxfNameRow*, std::unique_ptr<TdxfObject>>> FSpares;
    // Entries found in a table by name, each kept while the table's name index is unchanged:
    // a drawing's entities name a few dozen layers and line types over and over. A name is
    // kept in the first free of kFoundProbes places from the one of its hash, or else in that
    // one.
    struct TdxfFoundEntry {
        uint64_t Stamp = 0;
        std::string Name;
        TkwDXFEntity* Entry = nullptr;
    };
    using TdxfFoundEntries = std::array<TdxfFoundEntry, 64>;
    static constexpr size_t kFoundProbes = 4;
    // Made at the first look-up: a reader of pairs alone needs none.
    std::unique_ptr<TdxfFoundEntries> FFoundLayers;
    std::unique_ptr<TdxfFoundEntries> FFoundLTypes;

    const uint8_t* FData;  // first byte of the data
    size_t FLimit;         // size of the data
    size_t FPos = 0;
    size_t FPrev = 0;
    int32_t FCode = 0;
    int32_t FLine = 0;
    int32_t FInt = 0;
    double FDouble = 0;
    uint64_t FHandle = 0;
    size_t FValueStartPos = 0;
    // Length of the value in the data; -1 when FValue holds the value instead.
    int64_t FValueSize = -1;
    std::string FValue;
    uint8_t FVersion = 0;
    int32_t FCodePage = 0;
    std::vector<std::string> FFileInfo;
    const std::atomic<bool>* FStop = nullptr;

private:
    // The entry of that name in the table, as the table finds it; AAccept, when given, turns
    // away entries of the wrong kind.
    TkwDXFEntity* FindEntry(std::unique_ptr<TdxfFoundEntries>& AFound, TkwDXFEntity* ATable,
                            std::string_view AName,
                            TkwDXFEntity* (*AAccept)(TkwDXFEntity*) = nullptr);
    // Steps of Read, in DxfReadingPass.cpp.
    void EnsureNamedObjects();
    void TakeStandardDictionaries();
    void PutStandardEntriesFirst();
    void KeepHeldPaperBlocks();
    // A block of that name in the BLOCKS section, made when missing.
    TkwDXFEntity* AddSpaceBlock(std::string_view AName);
    // A space block made for lack of one that a choice by handle left empty behind the two
    // spaces goes.
    void DropUnusedMadePapers();
    void FixLayouts(TkwDXFEntity* AModel, TkwDXFEntity* APaper);
    void LoadViewportsAndApplications();
    void DistributeExtendedData();
    // Ends loading and puts the entities in the order of their sort tables.
    void EndLoading();
    // Drops the extension dictionary record this read gave an entity about to be freed.
    void ForgetExtensionDictionary(const TkwDXFEntity* AEntity);

    bool IsLineEnd(size_t APos) const {
        return APos >= FLimit || FData[APos] == '\r' || FData[APos] == '\n';
    }
    // The scans walk pointers rather than places: a fuzzing build traces every comparison of two
    // integers, which would be one call a byte telling the fuzzer nothing.
    void SkipBlanks() {
        const uint8_t* p = FData + FPos;
        const uint8_t* const end = FData + FLimit;
        while (p < end && *p == ' ') ++p;
        FPos = size_t(p - FData);
    }
    int32_t ParseInt();
    double ParseReal();
    // ParseReal's rules for every form, from that position on.
    double ParseLooseReal(size_t AStart);
    uint64_t ParseHandle();
};

// The reader of binary DXF; the data starts right behind the sentinel.
class TdxfBinReader : public TdxfReader {
public:
    TdxfBinReader(std::span<const uint8_t> AData, int32_t AGroupCodeSize,
                  TkwDXFConverter* AConv = nullptr);

    void Next() override;
    int32_t IntValue() override { return FInt; }
    double FloatValue() override { return FDouble; }
    uint64_t HandleValue() override;

    int32_t GroupCodeSize() const { return FGroupCodeSize; }

private:
    [[noreturn]] void Truncated() const;
    void Require(size_t ACount) const {
        if (ACount > FLimit - FPos) Truncated();
    }

    int32_t FGroupCodeSize;
};

// A value as written, without the spaces and line ends around it.
std::string_view Trimmed(std::string_view s);

// Whether the data begins with the binary sentinel; on a match AGroupCodeSize is the width of
// the group codes behind it (1 or 2).
bool IsBinaryDXF(std::span<const uint8_t> AData, int32_t& AGroupCodeSize);
// The same on a stream: after a match the stream stands just behind the sentinel, otherwise
// where it stood before.
bool IsBinaryDXF(platform::TStream& AStream, int32_t& AGroupCodeSize);

// The reader of a whole file, text or binary as its first bytes say; AFile must outlive it.
std::unique_ptr<TdxfReader> MakeDxfReader(std::span<const uint8_t> AFile,
                                          TkwDXFConverter* AConv = nullptr);

}  // namespace ravlin
