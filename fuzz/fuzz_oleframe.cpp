// The compound-file reader and the search for an OLE object's presentation picture over
// arbitrary bytes: never crashes, hangs or reads outside the data.
#include <cstdint>
#include <span>

#include "CAD/model/Ole2Frame.h"
#include "platform/core/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    try {
        const platform::CompoundFile file(bytes);
        for (const platform::CompoundFile::Entry* e : file.RootChildren()) {
            try {
                (void)file.ReadStream(*e);
            } catch (const platform::ECompoundFileError&) {
            }
        }
    } catch (const platform::EReadError&) {
    }
    (void)ravlin::FindOlePresentation(bytes);
    return 0;
}
