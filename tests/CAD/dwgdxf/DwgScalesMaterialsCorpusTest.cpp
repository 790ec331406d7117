// Scales, context data, materials and spatial filters of every corpus drawing against the objects
// its DXF twin lists, each reduced to a text of its kind and the values both files keep.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CAD/dwgdxf/DwgLoad.h"
#include "CAD/model/ContextData.h"
#include "CAD/model/Materials.h"
#include "CAD/model/ModelClasses.h"
#include "CAD/model/Scales.h"
#include "CAD/model/SpatialFilters.h"
#include "platform/core/Streams.h"
#include "tests/CAD/dwgdxf/DxfTwinPairs.h"
#include "tests/support/Corpus.h"

using namespace ravlin;
namespace fs = std::filesystem;

namespace {

using ObjectTexts = std::multiset<std::string>;

// Numbers as both files can agree on them.
std::string ScaleMaterialNum(double v) {
    // Values that would round to zero become plain zero. Without this, -0.0000001 would print as
    // "-0.000000" and differ from the "0.000000" of the other file, as the texts are compared
    // character by character.
    if (std::fabs(v) < 5e-7) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// Leading blanks are dropped because from_chars does not skip them itself. An empty text, or one
// that does not start with a number, leaves v untouched and so gives 0.
double ScaleMaterialParse(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// One object of the twin's OBJECTS section: its name and its pairs.
struct DxfTwinObject {
    std::string Name;
    std::vector<std::pair<int32_t, std::string>> Pairs;
    // Takes the first pair with the code, so later repeats are passed over. A code the object
    // lacks gives an empty text, which ScaleMaterialParse then turns into 0.
    std::string First(int32_t code) const {
        for (const auto& [c, v] : Pairs)
            if (c == code) return v;
        return {};
    }
};

// Prefix and suffix are tested instead of a list of names, so whatever kind of context data stands
// between them is accepted.
bool IsContextDataName(const std::string& name) {
    return name.starts_with("ACDB_") && name.ends_with("OBJECTCONTEXTDATA_CLASS");
}

std::vector<DxfTwinObject> ReadDxfObjects(const std::vector<uint8_t>& bytes) {
    std::vector<DxfTwinObject> objects;
    qeltest::DxfTwinPairs pairs(bytes);
    bool inObjects = false, sectionName = false;
    // Points at the last element of the vector while its pairs are collected. A push_back may move
    // the elements, so the pointer is taken anew right after it.
    DxfTwinObject* current = nullptr;
    while (pairs.Next()) {
        const int32_t code = pairs.Code();
        // A code 2 counts as a section name only directly behind "0 SECTION". Inside an object the
        // same code is an ordinary value and must not switch inObjects.
        if (code == 2 && sectionName) inObjects = pairs.Value() == "OBJECTS";
        sectionName = false;
        if (code == 0) {
            const std::string name = pairs.Value();
            sectionName = name == "SECTION";
            // A pair with code 0 ends the object before it. If the new object is not of a wanted
            // kind, current stays null and its pairs are dropped.
            current = nullptr;
            if (inObjects && (name == "SCALE" || name == "MATERIAL" || name == "SPATIAL_FILTER" ||
                              IsContextDataName(name))) {
                objects.push_back({name, {}});
                current = &objects.back();
            }
        } else if (current) {
            current->Pairs.emplace_back(code, pairs.Value());
        }
    }
    return objects;
}

// Each object as a text of its kind and the values both files keep.
ObjectTexts DxfObjectTexts(const std::vector<DxfTwinObject>& objects) {
    std::map<std::string, std::string> scaleNames;  // by handle
    // The names are gathered in a pass of their own, because context data may stand in the file
    // before the scale it refers to.
    for (const DxfTwinObject& o : objects)
        if (o.Name == "SCALE") scaleNames[o.First(5)] = o.First(300);
    ObjectTexts texts;
    for (const DxfTwinObject& o : objects) {
        if (o.Name == "SCALE") {
            texts.insert("SCALE " + o.First(300) + " " +
                         ScaleMaterialNum(ScaleMaterialParse(o.First(140))) + " " +
                         ScaleMaterialNum(ScaleMaterialParse(o.First(141))));
        } else if (o.Name == "MATERIAL") {
            texts.insert("MATERIAL " + o.First(1));
        } else if (o.Name == "SPATIAL_FILTER") {
            std::string t = "SPATIAL_FILTER";
            // Walks the pairs in file order instead of calling First, since codes 10 and 20 repeat
            // for the boundary points. Points (1,2) and (3,4) give "1.000000 2.000000 3.000000
            // 4.000000".
            for (const auto& [code, value] : o.Pairs)
                if (code == 10 || code == 20)
                    t += " " + ScaleMaterialNum(ScaleMaterialParse(value));
            t += " display " + std::to_string(int(ScaleMaterialParse(o.First(71))));
            texts.insert(t);
        } else {
            // A handle without a scale gives an empty name here, the same text ModelObjectText
            // builds for context data whose Scale is null.
            texts.insert("CONTEXTDATA " + scaleNames[o.First(340)]);
        }
    }
    return texts;
}

// The model's side of the comparison. Words, order and number format have to match DxfObjectTexts
// exactly. An entity of another kind gives an empty text, which CollectModelObjects leaves out.
std::string ModelObjectText(const TkwDXFEntity* e) {
    if (auto* s = dynamic_cast<const TkwDXFScale*>(e))
        return "SCALE " + s->Description() + " " + ScaleMaterialNum(s->LayoutScale()) + " " +
               ScaleMaterialNum(s->ModelScale());
    if (auto* m = dynamic_cast<const TkwDXFMaterial*>(e)) return "MATERIAL " + m->Name();
    if (auto* f = dynamic_cast<const TkwCADSpatialFilter*>(e)) {
        std::string t = "SPATIAL_FILTER";
        // Z is left out, as the twin's text takes just codes 10 and 20.
        for (int32_t i = 0; i < f->Bounds()->Count(); ++i) {
            const TFPoint p = f->Bounds()->GetItem(i);
            t += " " + ScaleMaterialNum(p.X) + " " + ScaleMaterialNum(p.Y);
        }
        return t + " display " + std::to_string(int(f->DisplayBounds()));
    }
    if (auto* d = dynamic_cast<const TkwDXFObjectContextData*>(e))
        return "CONTEXTDATA " + (d->Scale() ? d->Scale()->Description() : std::string());
    return {};
}

// Every object below the group, each once.
void CollectModelObjects(const TkwDXFEntity* group, std::set<const TkwDXFEntity*>& seen,
                         ObjectTexts& texts) {
    for (int32_t i = 0; i < group->Count(); ++i) {
        const TkwDXFEntity* e = group->GetEntity(i);
        // The entity is marked before its children are visited. One reachable by two ways is
        // therefore counted once, and a loop in the tree ends the descent instead of repeating it.
        if (!e || !seen.insert(e).second) continue;
        if (const std::string t = ModelObjectText(e); !t.empty()) texts.insert(t);
        CollectModelObjects(e, seen, texts);
    }
}

TEST(DwgScalesMaterialsCorpus, ObjectsMatchTheDxfTwin) {
    const auto files = qeltest::CorpusFiles(".dwg");
    QEL_SKIP_WITHOUT_CORPUS(files, ".dwg");
    RegisterModelClasses();
    qeltest::VersionTally checked;
    for (const auto& path : files) {
        const fs::path twin = qeltest::DxfTwinOf(path);
        // Drawings without a twin or from before R13 are passed over and not added to the tally.
        if (twin.empty() || qeltest::DwgBeforeR13(qeltest::DwgVersionText(path))) continue;
        SCOPED_TRACE(path.string());
        checked.Add(qeltest::DwgVersionText(path));
        const ObjectTexts expected = DxfObjectTexts(ReadDxfObjects(platform::ReadFileBytes(twin)));
        const std::vector<uint8_t> file = platform::ReadFileBytes(path);
        auto conv = MakeConverter<TkwDWGConverter>();
        const TdwgLoadResult result = LoadDwg(*conv, file);
        EXPECT_EQ(result.Warning, "");
        ObjectTexts read;
        std::set<const TkwDXFEntity*> seen;
        CollectModelObjects(conv->GetSection(csObjects), seen, read);
        // If both sides were empty, the two loops below would have nothing to compare and the file
        // would pass unnoticed.
        EXPECT_FALSE(expected.empty());
        // Counts are compared in both directions: this loop finds objects missing from the model
        // or present in a wrong number, the next one finds those the twin does not have.
        for (const std::string& t : expected) EXPECT_EQ(read.count(t), expected.count(t)) << t;
        for (const std::string& t : read)
            EXPECT_EQ(expected.count(t), read.count(t)) << "not in the twin: " << t;
    }
    // A run that compared nothing is reported as skipped, not as passed.
    if (checked.Total() == 0) GTEST_SKIP() << "no DWG file with a DXF twin in the corpus";
    std::cout << "[ corpus   ] DWG files with a DXF twin: " << checked.Text() << "\n";
    RecordProperty("versions", checked.Text());
}

}  // namespace
