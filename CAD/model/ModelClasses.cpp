#include "CAD/model/ModelClasses.h"
#include "CAD/model/AcadTable.h"

#include "CAD/model/AcisEntities.h"
#include "CAD/model/AreaClasses.h"
#include "CAD/model/Attributes.h"
#include "CAD/model/Blocks.h"
#include "CAD/model/ClassRegistration.h"
#include "CAD/model/Dimension.h"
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

#include <mutex>

namespace ravlin {

void RegisterModelClasses() {
    // Every reader registers as it starts, and readers run on several threads.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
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
}

}  // namespace ravlin
