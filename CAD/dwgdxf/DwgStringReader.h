#pragma once
// Texts of DWG objects: 8-bit in the drawing's code page and inline before R2007, UTF-16 in the
// object's string stream from R2007. A reader is bound to a cursor it does not own; every count
// is checked against what is left of that cursor before anything is allocated.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "CAD/base/Enums.h"
#include "CAD/dwgdxf/DwgBitCursor.h"

namespace ravlin {

// Room a text is read into, given by whoever keeps it: Take(n) answers n bytes to fill, in place
// of any taken before.
class TdwgTextRoom {
public:
    virtual char* Take(size_t n) = 0;

protected:
    ~TdwgTextRoom() = default;
};

class TdwgStringReader {
public:
    TdwgStringReader(TkwBitCursor* aPBit, uint16_t aCodePage) { Create(aPBit, aCodePage); }
    virtual ~TdwgStringReader() = default;
    TdwgStringReader(const TdwgStringReader&) = delete;
    TdwgStringReader& operator=(const TdwgStringReader&) = delete;

    // Moves the reader onto another cursor and code page.
    void Create(TkwBitCursor* aPBit, uint16_t aCodePage) {
        FPBit = aPBit;
        FCodePage = aCodePage;
    }
    TkwBitCursor* Cursor() const { return FPBit; }
    // The code page the reader was made with (GetCodePage may read one from the data).
    uint16_t OwnCodePage() const { return FCodePage; }

    virtual int32_t GetCodePage() { return FCodePage; }
    int32_t ReadLengthRS() { return DwgReadRS(*FPBit); }
    int32_t ReadLengthBS() { return DwgReadBS(*FPBit); }
    // A TV.
    virtual void ReadText(std::string& s) = 0;
    // A text of extended data.
    virtual void ReadXText(std::string& s) = 0;
    // The same read into ROOM: the text lies at the start of the last room taken; its bytes
    // there.
    virtual std::string_view ReadXText(TdwgTextRoom& room);

protected:
    TkwBitCursor* FPBit = nullptr;
    uint16_t FCodePage = 0;
};

class TdwgWideStringReader : public TdwgStringReader {
public:
    using TdwgStringReader::TdwgStringReader;
    void ReadText(std::string& s) override { ReadChars(ReadLengthBS(), s); }
    void ReadXText(std::string& s) override { ReadChars(ReadLengthRS(), s); }
    // Units on a byte boundary are made UTF-8 straight into the room, where they lie.
    std::string_view ReadXText(TdwgTextRoom& room) override;

protected:
    void ReadChars(int32_t count, std::string& s);
};

// Decodes the "\U+" and "\M+" escapes of the texts it reads.
class TdwgWideStringReaderParse : public TdwgWideStringReader {
public:
    using TdwgWideStringReader::TdwgWideStringReader;
    void ReadText(std::string& s) override;
};

class TdwgAnsiStringReader : public TdwgStringReader {
public:
    using TdwgStringReader::TdwgStringReader;
    // An RC code-page index; one above 60 stands for the reader's own code page.
    int32_t GetCodePage() override;
    void ReadText(std::string& s) override { ReadBytes(ReadLengthBS(), FCodePage, s); }
    void ReadXText(std::string& s) override;
    // Reads the text's bytes straight into the room.
    std::string_view ReadXText(TdwgTextRoom& room) override;

protected:
    void ReadBytes(int32_t count, int32_t codePage, std::string& s);
};

class TdwgAnsiStringReaderParse : public TdwgAnsiStringReader {
public:
    using TdwgAnsiStringReader::TdwgAnsiStringReader;
    void ReadText(std::string& s) override;
};

// The plain reader of a version: 8-bit before R2007, UTF-16 from R2007; with Parse the one that
// decodes escapes.
std::unique_ptr<TdwgStringReader> MakeDwgStringReader(TkwDWGVersion version, TkwBitCursor* cursor,
                                                      uint16_t codePage, bool parse);

// Room for one reader of any of the kinds above, made in place: every object read makes one, so
// a heap reader an object cost thousands of allocations a load.
class TdwgStringReaderSlot {
public:
    TdwgStringReaderSlot() = default;
    TdwgStringReaderSlot(const TdwgStringReaderSlot&) = delete;
    TdwgStringReaderSlot& operator=(const TdwgStringReaderSlot&) = delete;

    // The reader MakeDwgStringReader would make, in place of the one before.
    TdwgStringReader& Make(TkwDWGVersion version, TkwBitCursor* cursor, uint16_t codePage,
                           bool parse);
    // Null until a reader is made.
    TdwgStringReader* Get() const { return FReader; }

private:
    std::variant<std::monostate, TdwgAnsiStringReader, TdwgAnsiStringReaderParse,
                 TdwgWideStringReader, TdwgWideStringReaderParse>
        FHeld;
    TdwgStringReader* FReader = nullptr;
};

}  // namespace ravlin
