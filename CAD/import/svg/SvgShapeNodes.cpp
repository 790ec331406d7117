/*
 * Turns the SVG elements that draw shapes into elements of the model. Each node's CreateEntity
 * calls MakeShape, which makes the model element through the reader and has the node apply its
 * attributes, and then Built, which loads the finished element so that it draws itself. Path and
 * image nodes first keep their text in a field of the node and use it between those two steps. The
 * image part finds and decodes pictures from data: addresses or from files below the document's
 * folder.
 */
#include "CAD/import/svg/SvgShapeNodes.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlValues.h"
#include "CAD/import/svg/SvgConverter.h"
#include "CAD/import/svg/SvgReader.h"
#include "CAD/import/svg/SvgRoutines.h"
#include "CAD/import/svg/SvgShapes.h"
#include "CAD/model/ImageFiles.h"
#include "CAD/model/ModelPicture.h"
#include "platform/core/Streams.h"

namespace ravlin {

namespace {

// The element made, its attributes applied and built.
template <class T>
T* MakeShape(TsvgNode& node, TkwSVGContainer* owner) {
    // A node without a reader makes nothing; the null goes through Built unchanged to the caller.
    TsvgReader* reader = node.Reader();
    if (!reader) return nullptr;
    auto* shape = reader->CreateNodeEntity<T>(owner);
    node.ApplyAttributes(*shape);
    return shape;
}

// Loading is a step of its own so that a caller can finish the shape after its attributes are
// read: the closed flag, the path data and the picture must all be there before the geometry is
// built. A non-null shape came from MakeShape, so the node has a reader here.
template <class T>
TkwSVGContainer* Built(TsvgNode& node, T* shape) {
    if (shape) node.Reader()->Conv().Loads(shape);
    return shape;
}

// Image files larger than this are not read.
constexpr uintmax_t kMaxImageFileSize = uintmax_t(64) << 20;

struct TImageType {
    std::string_view Mime, Extension;
};
// Several type names may lead to one extension, and that extension is what DecodePicture passes on
// to choose the format.
constexpr TImageType kImageTypes[] = {
    {"image/png", "png"},   {"image/jpeg", "jpg"},     {"image/jpg", "jpg"}, {"image/pjpeg", "jpg"},
    {"image/bmp", "bmp"},   {"image/x-ms-bmp", "bmp"}, {"image/gif", "gif"}, {"image/tiff", "tif"},
    {"image/webp", "webp"}, {"image/svg+xml", "svg"},
};

// Gives -1 for a character that is not a hexadecimal digit, which PercentDecode uses as its mark
// for a broken escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%41" becomes 4 * 16 + 1 = 65, the letter A. A percent sign without two hexadecimal digits after
// it is copied as it stands, so "50%" stays "50%".
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie within the text: for a three-character "%41" at i = 0 the test is 2
        // < 3. The second digit is looked at only when the first is valid.
        const int hi = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
        if (lo < 0) {
            out += text[i];
            continue;
        }
        out += char(hi * 16 + lo);
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return out;
}

// Null for an unknown type, for empty data, or when no decoder has been installed in the picture
// services.
std::unique_ptr<TkwModelPicture> DecodePicture(std::string_view extension, std::string_view bytes) {
    const auto& decode = PictureServices().FromEncoded;
    if (extension.empty() || bytes.empty() || !decode) return nullptr;
    return decode(extension,
                  std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// "data:[type][;parameters][;base64],data"
std::unique_ptr<TkwModelPicture> DataUriPicture(std::string_view uri) {
    // The caller has already matched the five characters of "data:" in either case.
    uri.remove_prefix(5);
    const size_t comma = uri.find(',');
    if (comma == std::string_view::npos) return nullptr;
    // Only the head is put in lower case, so ";BASE64" is found too; the data keeps its case,
    // because upper and lower case letters stand for different values in base64.
    const std::string head = LowerCaseAscii(uri.substr(0, comma));
    const std::string_view data = uri.substr(comma + 1);
    // From "image/png;base64" this takes "image/png". Without a semicolon, find gives npos and the
    // whole head is the type.
    const std::string_view type = TrimXml(std::string_view(head).substr(0, head.find(';')));
    const bool base64 = head.find(";base64") != std::string::npos;
    return DecodePicture(SvgImageExtension(type),
                         base64 ? DecodeBase64(data) : PercentDecode(data));
}

// Compares whole path components, not text, so "/docs/ab" is not inside "/docs/a" although the
// strings share a prefix. A folder counts as inside itself.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return true;
}

}  // namespace

// The case of the type does not matter. The result points into the constant table, so it stays
// valid after the argument is gone.
std::string_view SvgImageExtension(std::string_view mimeType) {
    for (const TImageType& t : kImageTypes)
        if (SameTextAscii(t.Mime, mimeType)) return t.Extension;
    return {};
}

std::string ResolveSvgImageFile(std::string_view href, std::string_view folder) {
    namespace fs = std::filesystem;
    std::string name(TrimXml(href));
    if (name.empty() || folder.empty() || IsWebAddress(name)) return {};
    // Backslashes become slashes before the checks below, so they see one kind of separator on
    // each platform.
    for (char& c : name)
        if (c == '\\') c = '/';
    // A scheme ("file:", "http:") or a drive ("C:") before the first folder separator.
    const size_t colon = name.find(':');
    // Without a slash the second find gives npos, the largest value, so "C:a.png" is refused,
    // while the colon in "img/a:b.png" comes after a separator and passes.
    if (colon != std::string::npos && colon < name.find('/')) return {};
    if (name.front() == '/') return {};
    // Normalizing folds inner steps first: "a/../b.png" becomes "b.png" and is accepted, while
    // "a/../../b.png" becomes "../b.png" and is refused by its first component.
    const fs::path relative = fs::path(name).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return {};
    std::error_code ec;
    // The folder is made canonical as well, since IsInside compares components and both paths must
    // be written in the same way. This fails when the folder does not exist.
    const fs::path base = fs::canonical(fs::path(folder), ec);
    if (ec) return {};
    // Links are followed before the check, so none leads out of the folder.
    const fs::path file = fs::canonical(base / relative, ec);
    // The folder itself would pass IsInside, as for the reference "."; the test for a regular file
    // turns it away.
    if (ec || !IsInside(file, base) || !fs::is_regular_file(file, ec)) return {};
    return file.string();
}

std::unique_ptr<TkwModelPicture> LoadSvgImagePicture(std::string_view href,
                                                     std::string_view folder) {
    href = TrimXml(href);
    if (href.size() >= 5 && SameTextAscii(href.substr(0, 5), "data:")) return DataUriPicture(href);
    const std::string file = ResolveSvgImageFile(href, folder);
    if (file.empty()) return nullptr;
    std::error_code ec;
    // The size is asked for before reading, so a file over the limit is never loaded into memory.
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxImageFileSize) return nullptr;
    // An exception while reading or decoding the file ends as null, like a missing file, so one
    // bad picture does not stop the import.
    try {
        const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
        std::string extension = std::filesystem::path(file).extension().string();
        // The path gives the extension with its dot, but DecodePicture is given it without one and
        // in lower case: "photo.PNG" leads to ".PNG", "PNG" and then "png".
        if (!extension.empty()) extension.erase(0, 1);
        return DecodePicture(LowerCaseAscii(extension),
                             {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Digits gather in a buffer until a separator ends the number. In "10,20 30,40" the 10 becomes X,
// the 20 completes the point (10, 20), the 30 becomes the next X, and the 40 is taken after the
// loop. Points are added to those the entity already has.
void ParsePointsList(TkwSVGPoly& entity, std::string_view text) {
    std::string number;
    TF2DPoint point{};
    bool wantY = false;
    // Uses up the buffered number, as X and Y in turn; a point is added only when its Y arrives.
    auto take = [&] {
        const double v = StrToFloatDot(number);
        number.clear();
        if (!wantY) {
            point.X = v;
        } else {
            point.Y = v;
            entity.AddPointCoords(point.X, point.Y);
            point = {};
        }
        wantY = !wantY;
    };
    for (const char c : text) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',') {
            // The buffer is empty between two neighbouring separators, so ", " counts as a single
            // one.
            if (!number.empty()) take();
        } else if (c == '-' || c == '.' || c == 'e' || (c >= '0' && c <= '9')) {
            number += c;
        }
    }
    // The last number has no separator after it. It is taken only when it completes a pair, so the
    // 30 in "10,20 30" is dropped.
    if (wantY && !number.empty()) take();
}

// ---------------------------------------------------------------------------------------------
// circle and ellipse

std::unique_ptr<TkwNodeSample> TsvgNode_CIRCLE::NewInstance() const {
    return std::make_unique<TsvgNode_CIRCLE>();
}

TkwSVGContainer* TsvgNode_CIRCLE::CreateEntity(TkwSVGContainer* owner) {
    return Built(*this, MakeShape<TkwSVGCircle>(*this, owner));
}

// The number given to ValueAsDoubleDim depends on the direction of the value: 0 for horizontal, 1
// for vertical and 2 for the radius.
void TsvgNode_CIRCLE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                            TkwNodeSample& attribute) {
    auto* circle = dynamic_cast<TkwSVGCircle*>(&entity);
    if (!circle) return;
    switch (tag) {
        case idCX:
            circle->SetX1(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idCY:
            circle->SetY1(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idR:
            circle->SetRadius(ValueAsDoubleDim(attribute, 2, &entity));
            break;
        default:
            break;
    }
}

std::unique_ptr<TkwNodeSample> TsvgNode_ELLIPSE::NewInstance() const {
    return std::make_unique<TsvgNode_ELLIPSE>();
}

TkwSVGContainer* TsvgNode_ELLIPSE::CreateEntity(TkwSVGContainer* owner) {
    return Built(*this, MakeShape<TkwSVGEllipse>(*this, owner));
}

// An ellipse element is also a circle element, so the base method sets the centre through the same
// cast. An r attribute gets there too, but the ellipse's SetRadius ignores it.
void TsvgNode_ELLIPSE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                             TkwNodeSample& attribute) {
    auto* ellipse = dynamic_cast<TkwSVGEllipse*>(&entity);
    if (!ellipse) return;
    if (tag == idRX)
        ellipse->SetRX(ValueAsDoubleDim(attribute, 0, &entity));
    else if (tag == idRY)
        ellipse->SetRY(ValueAsDoubleDim(attribute, 1, &entity));
    else
        TsvgNode_CIRCLE::ApplyElementAttribute(entity, tag, attribute);
}

// ---------------------------------------------------------------------------------------------
// line

std::unique_ptr<TkwNodeSample> TsvgNode_LINE::NewInstance() const {
    return std::make_unique<TsvgNode_LINE>();
}

TkwSVGContainer* TsvgNode_LINE::CreateEntity(TkwSVGContainer* owner) {
    return Built(*this, MakeShape<TkwSVGLine>(*this, owner));
}

void TsvgNode_LINE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                          TkwNodeSample& attribute) {
    auto* line = dynamic_cast<TkwSVGLine*>(&entity);
    if (!line) return;
    switch (tag) {
        case idX1:
            line->SetX1(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idY1:
            line->SetY1(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idX2:
            line->SetX2(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idY2:
            line->SetY2(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// rect

std::unique_ptr<TkwNodeSample> TsvgNode_RECT::NewInstance() const {
    return std::make_unique<TsvgNode_RECT>();
}

TkwSVGContainer* TsvgNode_RECT::CreateEntity(TkwSVGContainer* owner) {
    return Built(*this, MakeShape<TkwSVGRect>(*this, owner));
}

// Unlike those of an ellipse, both corner radii are read with dimension 2. The attributes may come
// in any order, since the radii are limited to the sides only when the geometry is built.
void TsvgNode_RECT::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                          TkwNodeSample& attribute) {
    auto* rect = dynamic_cast<TkwSVGRect*>(&entity);
    if (!rect) return;
    switch (tag) {
        case idX:
            rect->SetX1(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idY:
            rect->SetY1(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idWidth:
            rect->SetWidth(ValueAsDoubleDim(attribute, 0, &entity));
            break;
        case idHeight:
            rect->SetHeight(ValueAsDoubleDim(attribute, 1, &entity));
            break;
        case idRX:
            rect->SetRX(ValueAsDoubleDim(attribute, 2, &entity));
            break;
        case idRY:
            rect->SetRY(ValueAsDoubleDim(attribute, 2, &entity));
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// polyline and polygon

std::unique_ptr<TkwNodeSample> TsvgNode_POLYLINE::NewInstance() const {
    return std::make_unique<TsvgNode_POLYLINE>();
}

TkwSVGContainer* TsvgNode_POLYLINE::CreateEntity(TkwSVGContainer* owner) {
    auto* poly = MakeShape<TkwSVGPoly>(*this, owner);
    // IsClosed is virtual, so a polygon uses this same method and gets true here. The flag must be
    // set before Built, because the polyline is made from it on loading.
    if (poly) poly->SetClosed(IsClosed());
    return Built(*this, poly);
}

void TsvgNode_POLYLINE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                              TkwNodeSample& attribute) {
    if (auto* poly = dynamic_cast<TkwSVGPoly*>(&entity); poly && tag == idPoints)
        ParsePointsList(*poly, TrimXml(attribute.ValueAsStr()));
}

// A polygon must give its own class here; an instance of the base class would draw an open line.
std::unique_ptr<TkwNodeSample> TsvgNode_POLYGON::NewInstance() const {
    return std::make_unique<TsvgNode_POLYGON>();
}

// ---------------------------------------------------------------------------------------------
// path

std::unique_ptr<TkwNodeSample> TsvgNode_PATH::NewInstance() const {
    return std::make_unique<TsvgNode_PATH>();
}

TkwSVGContainer* TsvgNode_PATH::CreateEntity(TkwSVGContainer* owner) {
    // Cleared first, so that a node asked for a second element does not reuse the data of the
    // first.
    FPathData.clear();
    auto* path = MakeShape<TkwSVGPath>(*this, owner);
    if (path) ParsePathData(path->Data(), FPathData);
    return Built(*this, path);
}

// Only stores the values in the node; CreateEntity parses the path data once the attributes have
// been applied.
void TsvgNode_PATH::ApplyElementAttribute(TkwSVGContainer&, TkwTagID tag,
                                          TkwNodeSample& attribute) {
    if (tag == idD)
        FPathData = attribute.ValueAsStr();
    else if (tag == idPathLength)
        FPathLength = attribute.ValueAsDouble();
}

// A source of another class gives only what the base copies, and the path fields stay as they are.
void TsvgNode_PATH::Assign(const TkwNodeSample& source) {
    TsvgNode::Assign(source);
    if (const auto* s = dynamic_cast<const TsvgNode_PATH*>(&source)) {
        FPathData = s->FPathData;
        FPathLength = s->FPathLength;
    }
}

// ---------------------------------------------------------------------------------------------
// image

std::unique_ptr<TkwNodeSample> TsvgNode_IMAGE::NewInstance() const {
    return std::make_unique<TsvgNode_IMAGE>();
}

TkwSVGContainer* TsvgNode_IMAGE::CreateEntity(TkwSVGContainer* owner) {
    FHRef.clear();
    auto* image = MakeShape<TkwSVGImageEnt>(*this, owner);
    if (!image) return nullptr;
    TsvgReader& reader = *Reader();
    // Whether there is a reference is known only after the attributes are read, when the element
    // already exists, so it is taken out again through the reader.
    if (FHRef.empty()) {
        reader.RemoveEntity(image);
        return nullptr;
    }
    // The picture may be null here. The element then stays and is drawn as a rectangle, so this
    // line must come before Built, where that choice is made.
    image->SetImage(LoadSvgImagePicture(FHRef, reader.Conv().DocumentFolder()));
    reader.RegisterImage(image);
    return Built(*this, image);
}

// Position and size are read as for a rectangle, which works because the image element derives
// from the rectangle element.
void TsvgNode_IMAGE::ApplyElementAttribute(TkwSVGContainer& entity, TkwTagID tag,
                                           TkwNodeSample& attribute) {
    if (tag == idHref)
        FHRef = attribute.ValueAsStr();
    else
        TsvgNode_RECT::ApplyElementAttribute(entity, tag, attribute);
}

}  // namespace ravlin
