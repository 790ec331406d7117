/*
 * Registers the raster and metafile formats, then the five drawing and plot formats, and finally
 * hands over two things by address: the vector image class for metafiles and the function that
 * makes generated groups. It returns nothing, so callers get no result to check.
 */
#include "engine/EngineStart.h"

#include "CAD/export/metafile/MetafileExport.h"
#include "CAD/model/Group.h"
#include "CAD/pictures/CgmImage.h"
#include "CAD/pictures/DwgImage.h"
#include "CAD/pictures/DxfImage.h"
#include "CAD/pictures/HpglImage.h"
#include "CAD/pictures/SvgImage.h"
#include "CAD/render/FormatImageBases.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/RasterPictures.h"

namespace ravlin {

void StartEngine() {
    platform::RegisterRasterPictureFormats();
    platform::RegisterMetafileFormats();
    RegisterDxfImageFormat();
    RegisterDwgImageFormat();
    RegisterCgmImageFormat();
    RegisterHpglImageFormat();
    RegisterSvgImageFormat();
    SetMetafileImageClass(&TkwVectorImage::ImageClass());
    // The writers put out flat entities, fills and solids through their generated entities.
    SetGeneratedGroupFactory(&MakeGeneratedGroup);
}

}  // namespace ravlin
