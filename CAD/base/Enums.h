/*
 * Gives the engine its shared vocabulary of small constants, with set types for those that can
 * apply together. Every enumeration is one byte wide and numbers its members from zero in the
 * order written, so a member's position is its value, and inserting one renumbers those after it.
 * The enumerations are unscoped, so all member names share the namespace and must differ even
 * between types. Where a value stands for "undefined" it is sometimes the first member and
 * sometimes the last, so a zeroed variable does not always mean "not set".
 */
#pragma once
// The enumerations every unit of the engine switches on, and the sets named after them.
#include <cstdint>

#include "platform/core/Set.h"

namespace ravlin {

// The stages of a long operation's progress reports.
enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

// Members run from the oldest release to the newest, so versions can be compared with < and >=:
// acR12 is 3 and acR13 is 4, and "R13 or later" is version >= acR13. A new release belongs at its
// place in that order.
enum TkwDWGVersion : uint8_t {
    acR09,
    acR10,
    acR11,
    acR12,
    acR13,
    acR14,
    acR2000,
    acR2004,
    acR2007,
    acR2010,
    acR2013,
    acR2018
};
// Derived from the last member: acR2018 is 11, which makes 12 versions. A release added after
// acR2018 has to replace it here, or tables sized by this count come out one short.
inline constexpr int kDWGVersionCount = acR2018 + 1;

// Shares the ac prefix with TkwDWGVersion, so the prefix alone does not tell the two types apart.
enum TkwActiveColor : uint8_t { acIndexColor, acRGBColor };

enum TkwLogOperation : uint8_t {
    loOtherAction,
    loOpen,
    loSave,
    loClose,
    loException,
    loClipboardCopy,
    loClipboardPaste,
    loCreateNew
};

// dtUndefined comes first, so a value-initialised variable of this type reads as having no data
// type.
enum TkwDataType : uint8_t {
    dtUndefined,
    dtBool,
    dtByte,
    dtWord,
    dtInteger,
    dtInt64,
    dtColor,
    dtHandle,
    dtSingle,
    dtDouble,
    dtPointer,
    dtString,
    dtPoint,
    dtTF2DPoint,
    dtTFPoint,
    dtRect,
    dtTF2DRect,
    dtTFRect,
    dtVersion,
    dtColorCAD,
    dtEntHandle,
    dtEntName,
    dtList,
    dtListItem,
    dtStringInternal,
    dtBase64,
    dtSingles,
    dtFPoints2DOr3D,
    dtProcedure,
    dtParameters,
    dtGuid
};

// These are switches gathered in a set, not alternatives, so several can be on at once.
enum TkwXMLMode : uint8_t {
    xmAddSubEntities,
    xmAddSectionEntities,
    xmNoSubEntitiesNode,
    xmCallHelp,
    xmOnlyChildNodes,
    xmlGetDefaultValue
};
using TkwXMLModes = platform::Set<TkwXMLMode>;

enum TkwListType : uint8_t {
    ltNil,
    ltList,
    ltFPoint,
    ltF2DPoint,
    ltDouble,
    ltSingle,
    ltFloat,
    ltInt64,
    ltInteger,
    ltPointer,
    ltHashItem
};

enum TkwGroupType : uint8_t { gtCAD, gtBTI, gtSVG };

// The undefined member is last here, so a zeroed variable means cs2D; code that needs "not known"
// has to assign csUndefined itself.
enum TkwCADSpace : uint8_t { cs2D, cs3D, csUndefined };

enum TkwAttributeMode : uint8_t { attDisable, attNormal, attEnable };

enum TkwHatchStyle : uint8_t {
    hsSolid,
    hsPatternData,
    hsHorizontal,
    hsVertical,
    hsFDiagonal,
    hsBDiagonal,
    hsCross,
    hsDiagCross
};

// The numbers agree with TkwHatchStyle for solid (0) and for horizontal to diagonal cross (2 to
// 7), but 1 is fsClear here and hsPatternData there, and fsCAD (8) has no counterpart. A plain
// cast between the two types is therefore wrong for those values.
enum TkwFillStyle : uint8_t {
    fsSolid,
    fsClear,
    fsHorizontal,
    fsVertical,
    fsFDiagonal,
    fsBDiagonal,
    fsCross,
    fsDiagCross,
    fsCAD
};

// The inverted kinds lie at no fixed distance from the plain ones: gtCurved is 1 and gtInvCurved
// 6, but gtSpherical is 5 and gtInvSpherical 9, because gtLinear has no inverted form. Map them by
// name, not by arithmetic.
enum TkwGradientType : uint8_t {
    gtNone,
    gtCurved,
    gtCylinder,
    gtHemiSpherical,
    gtLinear,
    gtSpherical,
    gtInvCurved,
    gtInvCylinder,
    gtInvHemiSpherical,
    gtInvSpherical,
    gtOther
};

// Values 0 to 6 match the dimension type numbers of DXF, so the order must stay; dmtUndefined, 7,
// lies outside them.
enum TkwDimensionType : uint8_t {
    dmtRotHorVert,
    dmtAligned,
    dmtAngular,
    dmtDiameter,
    dmtRadius,
    dmtAngular3Point,
    dmtOrdinate,
    dmtUndefined
};

// Values run from 0 to 29, so a set of them needs thirty bits.
enum TkwDimNameVal : uint8_t {
    vnDIMASZ,
    vnDIMBLK,
    vnDIMBLK1,
    vnDIMBLK2,
    vnDIMLRBLK,
    vnDIMSD1,
    vnDIMSD2,
    vnDIMSE1,
    vnDIMSE2,
    vnDIMCLRD,
    vnDIMCLRE,
    vnDIMCLRT,
    vnDIMLWD,
    vnDIMLWE,
    vnDIMTIX,
    vnDIMLFAC,
    vnDIMDEC,
    vnDIMTXT,
    vnDIMTAD,
    vnDIMCEN,
    vnDIMTXSTY,
    vnDIMGAP,
    vnDIMEXE,
    vnDIMEXO,
    vnDIMTIH,
    vnDIMTOH,
    vnDIMSCALE,
    vnDIMENBL,
    vnDIMTXTALIGN,
    vnDIMSAH
};
using TkwDimNameVals = platform::Set<TkwDimNameVal>;

enum TkwDistUnitsMode : uint8_t { umDrawing, umUser, umAltUser };

// Each member's position is its bit in the DXF plot layout flags: plfPlotCentered is 2, for bit
// value 4, and plfModelType is 10, for 1024. plf256bit holds position 8 (value 256), and without
// it the later flags would shift.
enum TkwPlotLayoutFlag : uint8_t {
    plfPlotViewportBorders,
    plfShowPlotStyles,
    plfPlotCentered,
    plfPlotHidden,
    plfUseStandardScale,
    plfPlotPlotStyles,
    plfScaleLineweights,
    plfPrintLineweights,
    plf256bit,
    plfDrawViewportsFirst,
    plfModelType,
    plfUpdatePaper,
    plfZoomToPaperOnUpdate,
    plfInitializing,
    plfPrevPlotInit
};
using TkwPlotLayoutFlags = platform::Set<TkwPlotLayoutFlag>;

enum TkwPlotType : uint8_t {
    ptLastScreenDisplay,
    ptDrawingExtents,
    ptDrawingLimits,
    ptViewSpecified,
    ptWindowSpecified,
    ptLayoutInformation
};

enum TkwPlotPaperUnits : uint8_t { ppuInches, ppuMM, ppuPixels };

// The value counts quarter turns counter-clockwise: pr90DegreesCW is 3, that is 270 degrees.
enum TkwPlotRotation : uint8_t { prNoRotation, pr90DegreesCounterCW, prUpsideDown, pr90DegreesCW };

enum TkwPrintMode : uint8_t { pntNone, pntDirectColor, pntPrint };

enum TkwExternalFileMode : uint8_t {
    efNoIterateChildren,
    efAddXRef,
    efAddImageDef,
    efConvertXrefInFullPath
};
using TkwExternalFilesMode = platform::Set<TkwExternalFileMode>;

enum TkwLangugeID : uint8_t { lgAny, lgRussian, lgChina, lgJapanise, lgKorean };
using TkwLangugeIDs = platform::Set<TkwLangugeID>;

enum TkwCopyMode : uint8_t { cmCopy, cmAppend };

enum TkwEntityMode : uint8_t { emCustomDraw, emAskOnDelete, emReadOnly };
using TkwEntityModes = platform::Set<TkwEntityMode>;

// Seven members take bits 0 to 6, just what MaskFontFlags keeps with 127; TmvFont::SetStyle would
// drop an eighth.
enum TmvFontStyle : uint8_t {
    fmBold,
    fmItalic,
    fmUnderline,
    fmStrikeOut,
    fmCondensed,
    fmUpward,
    fmDownward
};
using TmvFontStyles = platform::Set<TmvFontStyle>;

// osDisabled is a member of the set like the rest, so a set holding it is not the same as an empty
// set.
enum TObjectSnapMode : uint8_t {
    osInsert,
    osEndPt,
    osCenter,
    osNode,
    osMiddle,
    osNormal,
    osNearest,
    osIntersection,
    osExtension,
    osDisabled,
    osGrid,
    osOrtho,
    osPolar,
    osAngle,
    osDinamic,
    osTrace,
    osParallel,
    osQuadrant,
    osTangent
};
using TObjectSnapState = platform::Set<TObjectSnapMode>;

enum TkwAxes : uint8_t { axisX, axisY, axisZ };

enum TkwBorderType : uint8_t { btGlobal, btRatio };

enum TkwCachingRasterMode : uint8_t { crmNone, crmCache, crmDoubleCache };

enum TkwImportMode : uint8_t { imView, imImport };

enum TkwInternalTextFlag : uint8_t {
    itfWinFont,
    itfInsideMText,
    itfUseDefaultFont,
    itfSetFontName
};
using TkwInternalTextFlags = platform::Set<TkwInternalTextFlag>;

enum TkwExternalPenMode : uint8_t { epmNone, epmInternal, epmExternal };

enum TkwPropertyType : uint8_t {
    prtNone,
    prtArrowSize,
    prtArrowType,
    prtArrowType1,
    prtArrowType2,
    prtArrowTypeL,
    prtBackGroundImage,
    prtColor,
    prtDimExtLineExt,
    prtDimExtLineExo,
    prtDimMeasurementsScale,
    prtDimPrecision,
    prtDimScale,
    prtDimStyle,
    prtDimTextAlign,
    prtDimTextForce,
    prtDimTextSize,
    prtDimTextColor,
    prtDimTextOffset,
    prtDimTextPosVert,
    prtFilletRadius,
    prtLayer,
    prtLineType,
    prtLineTypeScale,
    prtLineWeight,
    prtPointDisplayMode,
    prtPointDisplaySize,
    prtTextFontName,
    prtTextSize,
    prtTextStyle,
    prtTextRotation
};

enum TbtiEntity : uint8_t {
    btiUndefined,
    btiConstruction,
    btiDimConstruction,
    btiComplex,
    btiComplexBroad,
    btiComplexLinear,
    btiElement,
    btiElementBroad,
    btiElementLinear,
    btiElementCarved,
    btiElementModifier,
    btiArea,
    btiComplexArea,
    btiLabel,
    btiDimLabel,
    btiBlockPattern
};

enum TsvgEntity : uint8_t {
    svgUndefined,
    svgContainer,
    svgGroup,
    svgGroupDim,
    svgEntity,
    svgPoint,
    svgCircle,
    svgEllipse,
    svgLine,
    svgLink,
    svgPolyline,
    svgRect,
    svgPath,
    svgText,
    svgTextPath,
    svgUse,
    svgImage
};

enum TkwBrepEntities : uint8_t {
    seBrepEntity,
    sBrepEntityTopology,
    seBrepEntityGeometry,
    seConeSurface,
    sePlaneSurface,
    seSphereSurface,
    seTorusSurface,
    seExactSplineSurface,
    seEllipsCurve,
    seExactCurve,
    seBs3Curve,
    seStraightCurve,
    seHelixCurve
};

enum TkwCADEntities : uint8_t {
    ceEntity,
    cePoint,
    ceLine,
    ceSolid,
    ceTrace,
    ceCircle,
    ceArc,
    ceEllipse,
    cePolyline,
    ceLWPolyline,
    ceSpline,
    ceHelix,
    ceLeader,
    ceInsert,
    ceDimension,
    ceTolerance,
    ceMText,
    ceShape,
    ceText,
    ceAttdef,
    ceAttrib,
    ce3dFace,
    ceImageEnt,
    ceViewport,
    ceRegion,
    ceBody,
    ce3DSolid,
    cePattern,
    ceGradient,
    ceOle2Frame,
    cePolyPolygon,
    ceGradientPolygon,
    ceCurvePolygon,
    ceHatch,
    ceACADTable,
    ceFlatPoly,
    ceFlatHatch,
    ceXRef,
    ceProxy,
    cePath,
    ceWipeOut,
    ceMLine,
    ceMPolygon,
    ceSurface,
    ceSeqEnd,
    ceSolidObject,
    ceIges,
    ceStep,
    ceBrep,
    ceFlatPoly3D,
    ceRay,
    ceXline
};
// Stops the build when a member is inserted or removed before ceXline, which would shift the
// values. One appended after ceXline does not trip it.
static_assert(ceXline == 51);

// Two spellings of one format, such as efJpg and efJpeg or efTif and efTiff, are separate values,
// so a test for the format has to name both. TkwExternalFileMode uses the ef prefix too.
enum TkwExportFormat : uint8_t {
    efAuto,
    efWmf,
    efEmf,
    efBitmap,
    efJpg,
    efJpeg,
    efTif,
    efTiff,
    efGif,
    efPng,
    efDxf,
    efDxt,
    efPlt,
    efHgl,
    efHg,
    efHpg,
    efPlo,
    efHp,
    efHp1,
    efHp2,
    efHp3,
    efHpgl,
    efHpgl2,
    efHpp,
    efGl,
    efGl2,
    efPrn,
    efSpl,
    efRtl,
    efPcl,
    efCgm,
    efSvg,
    efSwf,
    efPdf,
    efDwg,
    efStl,
    efGlsm,
    efLmts,
    efNmf,
    efObj,
    efObjf,
    efSmd,
    efIges,
    efStep,
    efGCode
};
// Guards the numbering from efAuto at 0 to efGCode at 44, which makes 45 members.
static_assert(efGCode == 44);

}  // namespace ravlin
