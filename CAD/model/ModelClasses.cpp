#include "CAD/model/ModelClasses.h"
#include "CAD/model/AcadTable.h"

#include "CAD/model/AcisEntities.h"
#include "CAD/model/AreaClasses.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Dimension.h"
#include "CAD/model/EntityClassRegistry.h"
#include "CAD/model/GeometricClasses.h"
#include "CAD/model/Layer.h"
#include "CAD/model/Leader.h"
#include "CAD/model/LineTypeOutlines.h"
#include "CAD/model/MLines.h"
#include "CAD/model/MText.h"
#include "CAD/model/ProxyEntity.h"
#include "CAD/model/TextStyle.h"
#include "CAD/model/Viewport.h"
#include "CAD/model/Xref.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace ravlin {

void RegisterModelClasses() {
    // Every reader registers as it starts, and readers run on several threads.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The classes stay registered until the registry is freed: a reader that starts after they
    // were sets only what a caller may have changed since, the block factory and the outline
    // maker.
    static std::optional<uint64_t> registeredAt;
    const uint64_t frees = EntityClassRegistryFrees();
    if (registeredAt == frees) {
        InstallBlockFactory();
        InstallLTypeOutlineMaker();
        return;
    }
    RegisterLineTypeAndLayerClasses();
    RegisterGeometricEntityClasses();
    RegisterAreaEntityClasses();
    RegisterDrawingObjectClasses();
    RegisterBlockClasses();
    RegisterViewportClass();
    RegisterModelClass<TkwDXFStyle>();
    RegisterDimensionStyleClasses();
    RegisterModelClass<TkwDXFProxy>();
    RegisterAcadTableClasses();
    RegisterDimensionClasses();
    RegisterLeaderClasses();
    RegisterTextClasses();
    RegisterMTextClasses();
    RegisterMLineClasses();
    RegisterXrefClasses();
    RegisterAcisClasses();
    InstallLTypeOutlineMaker();
    RegisterXMLModelClasses();
    registeredAt = frees;
}

}  // namespace ravlin
