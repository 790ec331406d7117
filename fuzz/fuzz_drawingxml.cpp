// Any bytes as an XML document read into a drawing through the database's own reading, then
// written again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CAD/base/XmlParser.h"
#include "CAD/model/Converter.h"
#include "CAD/model/ModelClasses.h"
#include "platform/core/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (ravlin::RegisterModelClasses(), true);
    (void)registered;
    ravlin::TkwParser parser;
    if (!parser.LoadFromString(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    ravlin::TkwConverterRef<> drawing = ravlin::MakeConverter();
    drawing->InitializeSectionsBegin();
    drawing->InitializeSectionsEnd(true);
    ravlin::TkwNode errors;
    ravlin::TkwResultNode result(&errors);
    for (int32_t i = 0; i < parser.ROOT().Count(); ++i) {
        try {
            drawing->FromXML(parser.ROOT().GetNode(i), &result);
        } catch (const platform::Exception&) {
            // A section element naming no section is refused; the drawing stays usable.
        }
    }
    ravlin::TkwNode out;
    drawing->ToXML(&out,
                   ravlin::TkwXMLModes{ravlin::xmAddSubEntities, ravlin::xmAddSectionEntities});
    return 0;
}
