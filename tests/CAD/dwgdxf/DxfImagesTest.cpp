// WIPEOUT, IMAGE, IMAGEDEF, OLEFRAME and OLE2FRAME of a DXF file, read as text and as binary
// DXF: clip boundaries, definitions that come after their images, and OLE bytes kept exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CAD/model/Ole2Frame.h"
#include "CAD/model/RasterImages.h"
#include "CAD/model/Table.h"
#include "DxfEntityFiles.h"

using namespace ravlin;
using namespace ravlin::dxftest;

namespace {

// Hexadecimal text of bytes, upper case as files write it.
std::string OleHex(const std::vector<uint8_t>& bytes) {
    // Each byte gives two digits, high half first: 0xD0 becomes "D0" and 0x07 keeps its leading
    // zero as "07". OleChunks relies on this fixed width to cut the text at byte borders.
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : bytes) hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}

// A 128-byte frame header: corners at 2 and 50, tile mode at 102, aspect at 120.
std::vector<uint8_t> OleHeaderBytes(const TFPoint& first, const TFPoint& second, int32_t tileMode,
                                    uint8_t aspect) {
    // The filler is 0x11 and not zero, so a field read from a wrong offset shows up as an odd
    // value instead of passing for an unset one.
    std::vector<uint8_t> header(128, 0x11);
    const double a[3] = {first.X, first.Y, first.Z}, b[3] = {second.X, second.Y, second.Z};
    // memcpy is needed because offsets 2, 50 and 102 are not aligned for a double or an int32_t.
    // Each corner takes 24 bytes, so the first fills bytes 2 to 25 and the second 50 to 73. The
    // values go in with the byte order of the machine running the test.
    std::memcpy(header.data() + 2, a, sizeof a);
    std::memcpy(header.data() + 50, b, sizeof b);
    std::memcpy(header.data() + 102, &tileMode, sizeof tileMode);
    header[120] = aspect;
    return header;
}

// A compound file's first bytes and some more.
std::vector<uint8_t> CompoundFileBytes() {
    std::vector<uint8_t> bytes = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The cast wraps at 256, so i = 37 gives 259 - 256 = 3. Since 7 is odd, the first 256 steps
    // produce every byte value once, including zero and the line-break bytes 10 and 13, which
    // handling the data as text would damage. The result is 8 + 300 = 308 bytes.
    for (int i = 0; i < 300; ++i) bytes.push_back(uint8_t(i * 7));
    return bytes;
}

// Groups 310 of at most 127 bytes each.
std::string OleChunks(const std::vector<uint8_t>& bytes) {
    const std::string hex = OleHex(bytes);
    std::string pairs;
    // 254 digits are 127 bytes, so no byte is split between two groups. A 128-byte header has 256
    // digits and becomes two groups, the second with a single byte; the 308-byte document has 616
    // digits and becomes three. Empty input gives no groups.
    for (size_t i = 0; i < hex.size(); i += 254) pairs += "310\n" + hex.substr(i, 254) + "\n";
    return pairs;
}

// The root dictionary C naming the image dictionary C2, which names PLAN, the object C4.
std::string ImageDictionaries() {
    // PLAN appears only here, as the key in front of handle C4. The IMAGEDEF pairs in the tests
    // carry no such name, so a definition called PLAN must have taken it from this dictionary.
    return Pairs({{0, "DICTIONARY"},
                  {5, "C"},
                  {3, "ACAD_IMAGE_DICT"},
                  {350, "C2"},
                  {0, "DICTIONARY"},
                  {5, "C2"},
                  {330, "C"},
                  {3, "PLAN"},
                  {350, "C4"}});
}

// An IMAGE naming definition C4, in a 40 x 30 pixel frame with its rectangle clip.
std::string ImagePairs() {
    // The clip corners run from -0.5 to 39.5 and from -0.5 to 29.5, which spans exactly the 40 and
    // 30 pixels of groups 13 and 23. Group 280 turns clipping on, 71 marks a rectangle, and 91
    // announces the two corners that follow.
    return Pairs({{0, "IMAGE"}, {5, "A0"},    {8, "0"},     {100, "AcDbRasterImage"},
                  {10, "1"},    {20, "2"},    {30, "0"},    {11, "0.5"},
                  {21, "0"},    {31, "0"},    {12, "0"},    {22, "0.5"},
                  {32, "0"},    {13, "40"},   {23, "30"},   {340, "C4"},
                  {70, "7"},    {280, "1"},   {71, "1"},    {91, "2"},
                  {14, "-0.5"}, {24, "-0.5"}, {14, "39.5"}, {24, "29.5"}});
}

class DxfImages : public DxfModelSpaceTest {
protected:
    TkwConverterRef<> ReadWithObjects(const std::string& entities, const std::string& objects) {
        // ENTITIES is put before OBJECTS, so an image is read while its definition is still
        // unknown. Both arguments must be whole pairs ending in a line break, or the section marks
        // after them would be misread.
        return ReadText("0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n" +
                        "0\nSECTION\n2\nOBJECTS\n" + objects + "0\nENDSEC\n0\nEOF\n");
    }
};

}  // namespace

TEST_P(DxfImages, WipeoutKeepsItsFrameAndEveryClipVertex) {
    // The boundary is a polygon (71 is 2) of four vertices with clipping switched off (280 is 0).
    // The LINE at the end shows that the reader stops at the next entity and does not swallow it.
    auto conv = Read(Pairs({{0, "WIPEOUT"}, {8, "0"},     {100, "AcDbWipeout"},
                            {10, "5"},      {20, "6"},    {30, "0"},
                            {11, "2"},      {21, "0"},    {31, "0"},
                            {12, "0"},      {22, "3"},    {32, "0"},
                            {13, "1"},      {23, "1"},    {70, "7"},
                            {280, "0"},     {71, "2"},    {91, "4"},
                            {14, "-0.5"},   {24, "0.5"},  {14, "0.5"},
                            {24, "0.5"},    {14, "0.5"},  {24, "-0.5"},
                            {14, "-0.5"},   {24, "-0.5"}, {0, "LINE"}}));
    auto* wipeout = Entity<TkwCADWipeout>(0);
    ASSERT_NE(wipeout, nullptr);
    EXPECT_EQ(wipeout->EntType(), ceWipeOut);
    // A wrong count must end the test, because the loop below fetches the vertices by index.
    ASSERT_EQ(wipeout->ClipPointsCount(), 4);
    const TF2DPoint expected[] = {{-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(wipeout->GetClipPoint(i).X, expected[i].X) << i;
        EXPECT_DOUBLE_EQ(wipeout->GetClipPoint(i).Y, expected[i].Y) << i;
    }
    // Switched-off clipping must not drop the boundary: the four vertices checked above are still
    // there.
    EXPECT_FALSE(wipeout->UseClipping());
    EXPECT_EQ(wipeout->ClippingBoundaryType(), 2);
    EXPECT_EQ(wipeout->Flags(), 7);
    EXPECT_DOUBLE_EQ(wipeout->Point().X, 5);
    EXPECT_DOUBLE_EQ(wipeout->Point().Y, 6);
    EXPECT_DOUBLE_EQ(wipeout->UVector().X, 2);
    EXPECT_DOUBLE_EQ(wipeout->VVector().Y, 3);
    // Groups 13 and 23 are both 1, so width and height come out as the lengths of the U and V
    // vectors, 2 and 3.
    EXPECT_DOUBLE_EQ(wipeout->Width(), 2);
    EXPECT_DOUBLE_EQ(wipeout->Height(), 3);
    EXPECT_NE(Entity<TkwDXFEntity>(1), nullptr);
}

TEST_P(DxfImages, ImageFindsTheDefinitionReadAfterIt) {
    auto conv =
        ReadWithObjects(ImagePairs(), ImageDictionaries() + Pairs({{0, "IMAGEDEF"},
                                                                   {5, "C4"},
                                                                   {330, "C2"},
                                                                   {100, "AcDbRasterImageDef"},
                                                                   {90, "0"},
                                                                   {1, ".\\plan.png"},
                                                                   {10, "40"},
                                                                   {20, "30"}}));
    auto* image = Entity<TkwDXFImageEnt>(0);
    ASSERT_NE(image, nullptr);
    TkwDXFImageDef* def = image->ImageDef();
    ASSERT_NE(def, nullptr);
    // ImageDefLink has to be null once ImageDef gives the definition itself.
    EXPECT_EQ(image->ImageDefLink(), nullptr);
    EXPECT_EQ(def->Handle(), 0xC4u);
    EXPECT_EQ(def->FileName(), ".\\plan.png");
    EXPECT_EQ(def->Name(), "PLAN");
    EXPECT_EQ(def->Owner(), conv->GetSection(csImageDefs));
    // The definition points back to its image exactly once; a link made twice would give two
    // entries.
    ASSERT_EQ(def->References().size(), 1u);
    EXPECT_EQ(def->References()[0], image);
    EXPECT_TRUE(image->UseClipping());
    EXPECT_EQ(image->ClippingBoundaryType(), 1);
    // A rectangle keeps its two opposite corners as the file gives them and is not expanded to
    // four vertices.
    ASSERT_EQ(image->ClipPointsCount(), 2);
    EXPECT_DOUBLE_EQ(image->GetClipPoint(1).X, 39.5);
    EXPECT_DOUBLE_EQ(image->Size().X, 40);
    EXPECT_DOUBLE_EQ(image->Size().Y, 30);
}

TEST_P(DxfImages, DefinitionWithoutImageDictionaryGetsANewOne) {
    // The root names only ACAD_GROUP, and the IMAGEDEF gives no owner in group 330. The definition
    // must still end up in a dictionary that serves as the image section, and the image must still
    // find it by its handle C4.
    auto conv = ReadWithObjects(ImagePairs(), Pairs({{0, "DICTIONARY"},
                                                     {5, "C"},
                                                     {3, "ACAD_GROUP"},
                                                     {350, "D"},
                                                     {0, "DICTIONARY"},
                                                     {5, "D"},
                                                     {330, "C"},
                                                     {0, "IMAGEDEF"},
                                                     {5, "C4"},
                                                     {1, "plan.png"}}));
    TkwDXFEntity* defs = conv->GetSection(csImageDefs);
    ASSERT_NE(defs, nullptr);
    EXPECT_NE(dynamic_cast<TkwDXFDictionary*>(defs), nullptr);
    ASSERT_EQ(defs->Count(), 1);
    auto* def = dynamic_cast<TkwDXFImageDef*>(defs->GetEntity(0));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->FileName(), "plan.png");
    auto* image = Entity<TkwDXFImageEnt>(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ImageDef(), def);
}

TEST_P(DxfImages, ImageNamingAnotherKindOfObjectHasNoDefinition) {
    // C4 exists here but is a DICTIONARY. A matching handle is not enough: the image stays in the
    // drawing, has no definition and reports itself empty.
    auto conv = ReadWithObjects(
        ImagePairs(), ImageDictionaries() + Pairs({{0, "DICTIONARY"}, {5, "C4"}, {330, "C2"}}));
    auto* image = Entity<TkwDXFImageEnt>(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ImageDef(), nullptr);
    EXPECT_TRUE(image->Empty());
}

TEST_P(DxfImages, Ole2FrameKeepsTheCompoundFileExactly) {
    // The header corners differ from those in groups 10, 20, 11 and 21, so the checks on Point and
    // Point1 show which source wins for this entity: the groups.
    const std::vector<uint8_t> header = OleHeaderBytes({9, 9, 9}, {8, 8, 8}, 0, 3);
    const std::vector<uint8_t> document = CompoundFileBytes();
    // Group 90 is 128 + 308 = 436, header and document together. The header alone spans two groups
    // 310, so the reader has to join the groups before it can split header from document.
    auto conv = Read(Pairs({{0, "OLE2FRAME"},
                            {8, "0"},
                            {100, "AcDbOle2Frame"},
                            {70, "2"},
                            {3, "Paintbrush Picture"},
                            {10, "1"},
                            {20, "7"},
                            {30, "0"},
                            {11, "5"},
                            {21, "2"},
                            {31, "0"},
                            {71, "2"},
                            {72, "1"},
                            {90, std::to_string(header.size() + document.size())}}) +
                     OleChunks(header) + OleChunks(document) + Pairs({{0, "LINE"}}));
    auto* frame = Entity<TkwDXFOle2Frame>(0);
    ASSERT_NE(frame, nullptr);
    // Only the compound file remains, without the 128 header bytes. Building the expected string
    // from iterators keeps its zero bytes, where a C string would stop at the first.
    EXPECT_EQ(frame->BinaryData(), std::string(document.begin(), document.end()));
    EXPECT_DOUBLE_EQ(frame->Point().X, 1);
    EXPECT_DOUBLE_EQ(frame->Point().Y, 7);
    EXPECT_DOUBLE_EQ(frame->Point1().X, 5);
    EXPECT_DOUBLE_EQ(frame->Point1().Y, 2);
    EXPECT_EQ(frame->OLEObjectType(), 2);
    EXPECT_EQ(frame->TileModeDescriptor(), 1);
    // No group among the pairs carries the aspect, so 3 comes from byte 120 of the header.
    EXPECT_EQ(frame->Aspect(), 3);
    EXPECT_NE(Entity<TkwDXFEntity>(1), nullptr);
}

TEST_P(DxfImages, OleFrameOfVersionOneTakesItsCornersFromTheHeader) {
    const std::vector<uint8_t> header = OleHeaderBytes({1, 2, 0}, {6, 4, 0}, 0, 5);
    const std::vector<uint8_t> document = CompoundFileBytes();
    // Groups 10 and 20 say 100, yet with version 1 in group 70 the header's corners are the ones
    // kept. No group 90 states a length here, so the data must be complete without it.
    auto conv = Read(Pairs({{0, "OLEFRAME"}, {8, "0"}, {70, "1"}, {10, "100"}, {20, "100"}}) +
                     OleChunks(header) + OleChunks(document));
    auto* frame = Entity<TkwDXFOle2Frame>(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_DOUBLE_EQ(frame->Point().X, 1);
    EXPECT_DOUBLE_EQ(frame->Point().Y, 2);
    EXPECT_DOUBLE_EQ(frame->Point1().X, 6);
    EXPECT_DOUBLE_EQ(frame->Point1().Y, 4);
    // The header stores the tile mode with its lowest bit the other way round.
    EXPECT_EQ(frame->TileModeDescriptor(), 1);
    EXPECT_EQ(frame->Aspect(), 5);
    EXPECT_EQ(frame->BinaryData(), std::string(document.begin(), document.end()));
}

TEST_P(DxfImages, ShortOleHeaderLeavesWhatItDoesNotReach) {
    // Twelve bytes reach neither corner nor the aspect.
    const std::vector<uint8_t> header(12, 0x40);
    auto conv = Read(Pairs({{0, "OLEFRAME"}, {8, "0"}, {70, "1"}}) + OleChunks(header) +
                     Pairs({{0, "LINE"}}));
    auto* frame = Entity<TkwDXFOle2Frame>(0);
    ASSERT_NE(frame, nullptr);
    // The first corner needs bytes 2 to 25, so a partly covered X must not be taken from the
    // twelve bytes. The fields keep their starting values, 0 for the corners and 1 for the aspect,
    // and nothing is left over as document data.
    EXPECT_DOUBLE_EQ(frame->Point().X, 0);
    EXPECT_DOUBLE_EQ(frame->Point1().X, 0);
    EXPECT_EQ(frame->Aspect(), 1);
    EXPECT_TRUE(frame->BinaryData().empty());
}

// Bool() yields false and true, so each test runs twice, under names ending in Text and Binary.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DxfImages, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Text"; });
