/*
 * Gathers ACIS geometry by two routes and hands it to the model's entities. Text lines pile up in
 * the entity's reader and move into the entity when it is applied. Binary data is joined from a
 * record's hex chunks, passed to the owning section under the entity's handle, and held there
 * until the section's children are read; then the blocks are searched for entities that still have
 * no lines.
 */
#include "CAD/dwgdxf/DxfSolids.h"

#include <algorithm>

#include "CAD/base/TextUtils.h"
#include "CAD/dwgdxf/DxfDictionaries.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/AcisEntities.h"
#include "CAD/model/Converter.h"

namespace ravlin {

void TdxfACIS::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 1:
            FData.emplace_back(AReader.Value());
            break;
        // After "ab|", the values "cd" and "ef" leave two lines, "ab|" and "cdef".
        case 3:
            // A line ended by "|" is complete: the value begins the next one.
            if (FData.empty() || FData.back().ends_with('|'))
                FData.emplace_back(AReader.Value());
            else
                FData.back() += AReader.Value();
            break;
        default:
            TdxfPenLine::ReadProperty(AReader);
            break;
    }
}

void TdxfACIS::Apply(TdxfReader& AReader) {
    TdxfPenLine::Apply(AReader);
    if (auto* acis = dynamic_cast<TkwDXFACISEntity*>(FEnt))
        acis->SetProprietaryData(std::move(FData));
    // A moved-from vector has no promised content, and lines read for an entity of another type
    // must go too.
    FData.clear();
}

// ---- ACDSDATA ----

void TdxfAcDsData::ReadChildren(TdxfReader& AReader) {
    TdxfCustomSection::ReadChildren(AReader);
    GiveAcisData(AReader);
}

void TdxfAcDsData::AddAcisData(uint64_t AHandle, std::vector<uint8_t>&& AData) {
    FAcisData.try_emplace(AHandle, std::move(AData));
}

void TdxfAcDsData::GiveAcisData(TdxfReader& AReader) {
    TkwDXFConverter* conv = AReader.Conv();
    if (FAcisData.empty() || !conv) return;
    const auto give = [this](TkwDXFEntity* block) {
        for (int32_t i = 0; block && i < block->Count(); ++i) {
            auto* acis = dynamic_cast<TkwDXFACISEntity*>(block->GetEntity(i));
            // Lines of the entity itself stand.
            if (!acis || !acis->ProprietaryData().empty()) continue;
            const auto it = FAcisData.find(acis->Handle());
            if (it == FAcisData.end()) continue;
            acis->SetDelimiter(' ');
            acis->LoadFromMemory(it->second.data(), it->second.size(), false);
            acis->SetIncorrectAttribsChecked(true);
        }
    };
    const TkwDXFEntity* blocks = conv->GetSection(csBlocks);
    for (int32_t i = 0; blocks && i < blocks->Count(); ++i) give(blocks->GetEntity(i));
    // Layout blocks made for want of a BLOCKS section stand outside it.
    for (TkwDXFEntity* paper : AReader.Papers()) give(paper);
    FAcisData.clear();
}

void TdxfAcDsRecord::ReadProperty(TdxfReader& AReader) {
    switch (AReader.Code()) {
        case 320:
            FEntityHandle = AReader.HandleValue();
            break;
        case 2:
            // The next field begins.
            EndBinaryField();
            break;
        case 94:
            EndBinaryField();
            FFieldSize = AReader.IntValue();
            break;
        case 310:
            // A size of -1 means that no binary field is open, so chunks that no group 94
            // announced are dropped.
            if (FFieldSize >= 0) {
                const std::vector<uint8_t> chunk = HexBytes(Trimmed(AReader.Value()));
                FField.insert(FField.end(), chunk.begin(), chunk.end());
            }
            break;
        default:
            break;
    }
}

void TdxfAcDsRecord::EndBinaryField() {
    // Chunks beyond the announced size are not the field's.
    if (FField.size() > uint64_t(std::max<int64_t>(FFieldSize, 0)))
        FField.resize(size_t(std::max<int64_t>(FFieldSize, 0)));
    // The first field that passes the test wins and later ones are discarded. A field shorter than
    // its announced size is tested as it stands.
    if (FAcisData.empty() && IsACISBinary(FField)) FAcisData = std::move(FField);
    FField.clear();
    FFieldSize = -1;
}

void TdxfAcDsRecord::Apply(TdxfReader&) {
    // The last field has no group after it to close it, so it is closed here.
    EndBinaryField();
    auto* section = dynamic_cast<TdxfAcDsData*>(Owner());
    // Without a handle the data could not be matched to an entity.
    if (section && FEntityHandle != 0 && !FAcisData.empty())
        section->AddAcisData(FEntityHandle, std::move(FAcisData));
}

}  // namespace ravlin
