// The engine draws through these headers without seeing Qt: none of them may bring a Qt header in.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibBitmap.h"
#include "platform/graphics/DrawingTools.h"
#include "platform/graphics/Fill.h"
#include "platform/graphics/GdiPlus.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/graphics/Region.h"

#if defined(QT_VERSION) || defined(QTCORE_VERSION) || defined(QGLOBAL_H)
#error "a Qt-free graphics header includes Qt"
#endif
