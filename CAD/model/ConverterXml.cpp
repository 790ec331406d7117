// The drawing database as an XML element: its sections in a fixed order, read back from its own
// element or from a loose container, and the handle aliases of the elements it reads.
#include <array>

#include "CAD/base/TextUtils.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ConverterExtented.h"
#include "CAD/model/HeaderSection.h"

namespace ravlin {

namespace {

// A null node and a missing attribute both give an empty string, which FromXML treats as an
// element without a name.
std::string AttributeTextOf(TkwNodeSample* node, std::string_view name) {
    TkwNodeSample* a = node ? node->GetAttributeByName(name) : nullptr;
    return a ? a->ValueAsStr() : std::string();
}

constexpr std::string_view kAttrName = "Name";
constexpr std::string_view kAttrHandle = "Handle";
constexpr std::string_view kSubEntities = "SubEntities";

}  // namespace

// The section is made on first demand. Later calls resolve the stored reference, and a new header
// is made only when that no longer yields one. The reference is taken from the object Adopt
// returns, so adoption comes first.
TkwDXFSectionHeader* TkwDXFConverter::HeaderSection() {
    if (auto* header = dynamic_cast<TkwDXFSectionHeader*>(Resolve(FXMLHeader))) return header;
    TkwDXFEntity* made = Adopt(MakeEntity<TkwDXFSectionHeader>(this));
    FXMLHeader = RefOf(made);
    return static_cast<TkwDXFSectionHeader*>(made);
}

TkwDXFSectionEntities* TkwDXFConverter::EntitiesSection() {
    if (auto* entities = dynamic_cast<TkwDXFSectionEntities*>(Resolve(FXMLEntities)))
        return entities;
    TkwDXFEntity* made = Adopt(MakeEntity<TkwDXFSectionEntities>(this));
    FXMLEntities = RefOf(made);
    return static_cast<TkwDXFSectionEntities*>(made);
}

// Calling this has a side effect: the header and ENTITIES sections are made if absent. The other
// three pointers may be null, so callers test each one. The flag marks a section that ToXML writes
// only on request, here ENTITIES alone.
std::array<TkwDXFConverter::TkwXmlSection, 5> TkwDXFConverter::XmlSections() {
    return {{{HeaderSection(), false},
             {FTablesSection, false},
             {FBlocksSection, false},
             {EntitiesSection(), true},
             {FObjectsSection, false}}};
}

// Appends to the list without clearing it, and passes null sections on, so the caller has to skip
// them.
void TkwDXFConverter::GetSubEntities(std::vector<TkwDXFEntity*>* list) {
    if (!list) return;
    for (const TkwXmlSection& s : XmlSections()) list->push_back(s.Section);
}

TkwNode* TkwDXFConverter::ToXML(TkwNode* parent, TkwXMLModes mode) {
    TkwNode* node = TkwListObject::ToXML(parent, mode);
    if (!node) return nullptr;
    const bool entitiesAsked = mode.Contains(xmAddSectionEntities);
    for (const TkwXmlSection& s : XmlSections()) {
        // Without xmAddSectionEntities in the mode, ENTITIES is left out and the other existing
        // sections are still written.
        if (!s.Section || (s.OnRequest && !entitiesAsked)) continue;
        // ENTITIES writes the model space block inside its own element.
        if (auto* entities = dynamic_cast<TkwDXFSectionEntities*>(s.Section))
            entities->ToXML(node, mode);
        else
            s.Section->ToXML(node, mode);
    }
    return node;
}

// An element with the database's own name goes straight to the base class. Any other node is taken
// as a loose container and is changed: its children move into a new child element, which is then
// read. A null node gives 0, a node that is not a TkwNode gives 1.
int32_t TkwDXFConverter::FromXML(TkwNodeSample* node, IkwResultNode* result) {
    if (!node) return 0;
    if (SameTextAscii(node->Name(), GetNodeName())) return TkwListObject::FromXML(node, result);
    auto* container = dynamic_cast<TkwNode*>(node);
    if (!container) return 1;
    // The new element is itself a child of the container, so both scans below skip it; otherwise
    // it would be moved into itself.
    TkwNode* own = container->AddChildNV(GetNodeName(), {});
    TkwDXFSectionEntities* entities = EntitiesSection();
    std::vector<TkwDXFEntity*> sections;
    GetSubEntities(&sections);

    // Where loose entities go: the model space block's SubEntities inside an ENTITIES element.
    TkwNodeSample* target = nullptr;
    std::unique_ptr<TkwNode> madeEntities;
    TkwNodeSample* givenEntities = nullptr;
    for (int32_t i = 0, n = container->ChildNodesCount(); i < n && !givenEntities; ++i) {
        TkwNodeSample* child = container->GetChildNode(i);
        if (child != own && child && SameTextAscii(child->Name(), entities->GetNodeName()))
            givenEntities = child;
    }
    if (givenEntities) {
        // Only an ENTITIES element with exactly one child offers a place for loose entities. With
        // none or several, target stays null and every child goes directly under own.
        if (givenEntities->ChildNodesCount() == 1)
            target = givenEntities->GetChildNode(0)->GetChildByName(kSubEntities);
    } else {
        // Built apart from the container, so the scan below does not meet it. Moving the owning
        // pointer later leaves target valid, since the node itself stays where it is.
        madeEntities = std::make_unique<TkwNode>();
        madeEntities->SetName(entities->GetNodeName());
        madeEntities->AddAttribNV(kAttrName, entities->Name());
        TkwNode* block = madeEntities->AddChildNV(
            ModelSpaceBlock() ? ModelSpaceBlock()->GetNodeName() : std::string("dvlBlock"), {});
        if (TkwDXFEntity* model = ModelSpaceBlock()) block->AddAttribNV(kAttrName, model->Name());
        target = block->AddChildNV(kSubEntities, {});
    }
    auto* targetNode = dynamic_cast<TkwNode*>(target);

    // The children are gathered first because RemoveChild changes the container while its indexes
    // are still being walked.
    std::vector<TkwNodeSample*> moving;
    for (int32_t i = 0, n = container->ChildNodesCount(); i < n; ++i)
        if (TkwNodeSample* child = container->GetChildNode(i); child && child != own)
            moving.push_back(child);
    // A child whose Name matches a section goes under own. For instance, next to a named tables
    // section, a loose line without a matching Name goes to the SubEntities target.
    for (TkwNodeSample* child : moving) {
        const std::string name = AttributeTextOf(child, kAttrName);
        bool isSection = false;
        for (TkwDXFEntity* section : sections)
            isSection =
                isSection || (section && !name.empty() && SameTextAscii(name, section->Name()));
        std::unique_ptr<TkwNodeSample> taken = container->RemoveChild(child);
        if (!taken) continue;
        // The given ENTITIES element holds the target: it never moves into itself.
        if (isSection || child == givenEntities || !targetNode)
            own->AddChild(std::move(taken));
        else
            targetNode->AddChild(std::move(taken));
    }
    // Joined last, once it holds the loose entities, so it stands after the sections moved above.
    if (madeEntities) own->AddChild(std::move(madeEntities));
    return TkwListObject::FromXML(own, result);
}

int32_t TkwDXFConverter::LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                          IkwResultNode* result, bool isChild) {
    const int32_t r = TkwListObject::LoadXMLAttribute(id, node, result, isChild);
    // Only a child element that the base class left unhandled (-1) is looked up as a section.
    if (r != -1 || !isChild || !node) return r;
    std::vector<TkwDXFEntity*> sections;
    GetSubEntities(&sections);
    TkwDXFEntity* selected = nullptr;
    // Name takes precedence: a name that matches no section is not retried by handle, even if the
    // element has one.
    if (TkwNodeSample* nameNode = node->GetAttributeByName(kAttrName)) {
        const std::string name = nameNode->ValueAsStr();
        for (TkwDXFEntity* s : sections)
            if (s && SameTextAscii(s->Name(), name)) {
                selected = s;
                break;
            }
    } else if (TkwNodeSample* handleNode = node->GetAttributeByName(kAttrHandle)) {
        // Handle 0 means that no handle could be restored, so it must not match a section whose
        // own handle is 0.
        const uint64_t handle = HandleFromXMLNode(handleNode);
        for (TkwDXFEntity* s : sections)
            if (s && handle != 0 && s->Handle() == handle) {
                selected = s;
                break;
            }
    }
    // An unknown section is not skipped: the exception leaves before anything of it is read.
    if (!selected) throw platform::Exception("Error section!");
    // Attached before reading, so the section already knows its database when its FromXML runs.
    selected->AttachConverter(this);
    if (auto* entities = dynamic_cast<TkwDXFSectionEntities*>(selected))
        entities->FromXML(node, result);
    else if (auto* header = dynamic_cast<TkwDXFSectionHeader*>(selected))
        header->FromXML(node, result);
    else
        selected->FromXML(node, result);
    return 0;
}

// Without the extended data there are no aliases to look up, and 0 stands for no handle.
uint64_t TkwDXFConverter::RestoreHandle(std::string_view extendHandle) const {
    return FConvExtended ? FConvExtended->RestoreHandle(extendHandle) : 0;
}

uint64_t TkwDXFConverter::HandleFromXMLNode(TkwNodeSample* node) const {
    return node ? RestoreHandle(node->ValueAsStr()) : 0;
}

}  // namespace ravlin
