#include "CAD/dwgdxf/DxfSections.h"

#include "CAD/dwgdxf/DxfHeader.h"
#include "CAD/dwgdxf/DxfNameTable.h"
#include "CAD/dwgdxf/DxfTables.h"
#include "CAD/dwgdxf/DxfValueStream.h"
#include "CAD/model/Converter.h"

namespace ravlin {

// ---- root ----

TdxfMain::TdxfMain(TkwDXFConverter* AConv) : FConv(AConv) {
    UseModelEntity(AConv->Main());
    FComplex = true;
}

void TdxfMain::Apply(TdxfReader&) {
    // The root group has no values of its own; whatever precedes the first object (comments)
    // has been read.
}

std::unique_ptr<TdxfObject> TdxfMain::CreateChild(TdxfReader& AReader, std::string_view AName) {
    std::unique_ptr<TdxfObject> child;
    if (FSectionStart && !FindDxfName(AName)) {
        // A section of a kind this reader does not know is kept, its contents dropped.
        child = std::make_unique<TdxfCustomSection>();
        child->SetEnt(AReader, MakeEntity<TkwDXFSection>());
        child->SetOwner(this);
        AReader.DoCreate(child->Ent());
    } else {
        child = TdxfObject::CreateChild(AReader, AName);
    }
    if (child->Ent()) child->Ent()->SetName(AName);
    SetUpSection(AReader, child.get());
    return child;
}

void TdxfMain::SetUpSection(TdxfReader& AReader, TdxfObject* AChild) {
    FSectionStart = false;
    if (auto* header = dynamic_cast<TdxfHeader*>(AChild)) {
        header->SetHeadVars(FConv->HeadVarStructPtr());
    } else if (auto* entities = dynamic_cast<TdxfEntities*>(AChild)) {
        // Entities go into the blocks of their layouts, not into a section of their own.
        AChild->SetEnt(AReader, nullptr);
        entities->SetReader(&AReader);
        FConv->FindOrAddSection(csBlockRecords);
        AReader.EnsurePaperBlocks();
    } else if (dynamic_cast<TdxfBlocks*>(AChild)) {
        AChild->UseModelEntity(FConv->GetSection(csBlocks));
        FConv->FindOrAddSection(csBlockRecords);
    } else if (dynamic_cast<TdxfTables*>(AChild)) {
        AChild->UseModelEntity(FConv->GetSection(csTables));
    } else if (dynamic_cast<TdxfObjects*>(AChild)) {
        AChild->UseModelEntity(FConv->GetSection(csObjects));
    }
}

void TdxfMain::FreeChild() {
    if (dynamic_cast<TdxfObjects*>(FObj.get()))
        FSectionObjects = std::move(FObj);
    else
        FObj.reset();
}

void TdxfMain::ReadChildren(TdxfReader& AReader) {
    while (!AReader.AtEnd()) {
        const std::string value = AReader.UValue();
        if (Trimmed(value) == "SECTION") {
            AReader.Next();
            if (AReader.Code() == 2 && !AReader.AtEnd()) {
                FSectionStart = true;
                ReadChild(AReader, AReader.UValue());
            }
        } else if (value == "TABLE") {
            // Tables that stand without a TABLES section.
            std::unique_ptr<TdxfObject> tables = CreateChild(AReader, "TABLES");
            tables->ReadChildren(AReader);
            AcceptChild(tables.get());
        } else {
            // Objects outside any section belong to the root; one at a time, so that a
            // section after them is still dispatched.
            ReadChild(AReader, value);
        }
    }
}

// ---- sections ----

bool TdxfCustomSection::IsTerminator(const TdxfObject* AChild) const {
    return AChild->Ends() == TdxfEnds::Section;
}

std::unique_ptr<TdxfObject> TdxfTables::CreateChild(TdxfReader& AReader, std::string_view AName) {
    std::unique_ptr<TdxfObject> child = TdxfObject::CreateChild(AReader, AName);
    // A table the database holds already is filled rather than made again.
    const std::string name = AReader.UValue();
    if (child->Ent() && Ent())
        if (TkwDXFEntity* existing = Ent()->FindEntByName(name)) child->UseModelEntity(existing);
    child->SetText(2, name);
    // At an entry itself the table had no header.
    if (AReader.Code() == 0)
        if (auto* table = dynamic_cast<TdxfTable*>(child.get())) table->SetHeaderless();
    return child;
}

void TdxfTables::ReadChildren(TdxfReader& AReader) {
    while (!AReader.AtEnd()) {
        const std::string value = AReader.UValue();
        if (AReader.Code() == 0 && value == "TABLE") {
            AReader.Next();
            if (AReader.Code() == 2) ReadChild(AReader, "TABLE");
        } else if (AReader.Code() == 0 && value == "ENDSEC") {
            ReadChild(AReader, value);
            return;
        } else if (TConvSection section; AReader.Code() == 0 && DxfTableSection(value, section)) {
            // Entries behind an ENDTAB without a TABLE of their own (a damaged file) go into
            // the table of their kind.
            ReadChild(AReader, "TABLE");
        } else {
            TdxfObject::ReadChildren(AReader);
            return;
        }
    }
}

bool TdxfEntities::AcceptChild(TdxfObject* AChild) {
    if (!FReader) return false;
    const size_t space = size_t(AChild->PaperSpace());
    if (!AChild->SoftOwnerIDs().empty())
        FReader->UseSpaceBlockOfRecord(space, AChild->SoftOwnerIDs().back());
    const std::vector<TkwDXFEntity*>& papers = FReader->Papers();
    if (space >= papers.size()) return false;
    return papers[space]->AddEntity(AChild->Ent()) >= 0;
}

bool TdxfObjects::AcceptChild(TdxfObject* AChild) {
    return AChild->Reused() || AChild->AddToOwner() >= 0;
}

}  // namespace ravlin
