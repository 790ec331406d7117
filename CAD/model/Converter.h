#pragma once
// What the entity model asks of the drawing database. The database implements these services;
// entities keep a plain pointer to it and never own it.
#include <cstdint>
#include <string>
#include <string_view>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/Constants.h"
#include "CAD/base/Enums.h"
#include "CAD/base/ObjectRoot.h"

namespace ravlin {

class TkwDXFEntity;

class TkwDXFConverter : public TkwListObject {
public:
    // Gives the entity a handle when it has none and enters it in the handle map.
    virtual void RegisterHandle(TkwDXFEntity* entity) = 0;
    // The handle map no longer keeps its entity list in handle order.
    virtual void UnActivateRegister() = 0;
    // The waiting list of objects that get generated handles when loading ends.
    virtual void QueueGeneratedHandle(TkwDXFEntity* entity) = 0;
    virtual void ForgetGeneratedHandle(TkwDXFEntity* entity) = 0;

    // Per-handle records: objects kept under a key for an entity's handle (not owned).
    virtual TkwObject* GetEEDItem(uint64_t handle, uint64_t key) const = 0;
    // A null object removes the record; answers 0 when nothing was stored.
    virtual int32_t SetEEDItem(uint64_t handle, uint64_t key, TkwObject* object) = 0;
    virtual void DropEEDItems(uint64_t handle) = 0;
    // The extension dictionary registered for a handle (null when none).
    virtual TkwDXFEntity* GetDictionary(uint64_t handle) const = 0;
    virtual void SetDictionary(uint64_t handle, TkwDXFEntity* dictionary) = 0;

    // Iteration: the import mode, and the viewport cut with the matrix of the iteration.
    virtual TkwImportMode ImportMode() const = 0;
    virtual bool GetViewportCut(TFRect& cutBox, TFMatrix& iterateMatrix) const = 0;

    // Layers: the layers section (null when missing), the layer of a name (created when
    // missing), the layer of an XML value ("$" and a handle, or a name) and the current layer.
    virtual TkwDXFEntity* LayersSection() const = 0;
    virtual TkwDXFEntity* LayerByName(std::string_view name) = 0;
    virtual TkwDXFEntity* LayerFromXMLValue(std::string_view value) = 0;
    virtual std::string CurrentLayerName() const = 0;
    // The line-types section (null when missing).
    virtual TkwDXFEntity* LineTypesSection() const { return nullptr; }
    // The line type of an XML value: a handle falls back to CONTINUOUS, a name is not created.
    virtual TkwDXFEntity* LineTypeFromXMLValue(std::string_view value) = 0;
    // Keeps an alias text of the entity's handle for the XML interface ("HandleSave").
    virtual void SaveHandleAlias(std::string_view text, TkwDXFEntity* entity) = 0;

    // What curves are built with: segments of a full circle and of a spline span, the global
    // line-type scale and the point display mode and size of the header.
    virtual int32_t NumberOfPartsInCircle() const { return DefaultCirclePartsCount(); }
    virtual int32_t NumberOfPartsInSpline() const { return DefaultSplinePartsCount(); }
    virtual double LTScale() const { return 1.0; }
    virtual int32_t PointDisplayMode() const { return 0; }
    virtual double PointDisplaySize() const { return 0.0; }
    // False when polylines also stand as the lines and arcs they are made of.
    virtual bool AllArcsAsCurves() const { return true; }
    // Announces an object the model made on its own (OnCreate).
    virtual void DoCreate(TkwDXFEntity* /*entity*/) {}
};

}  // namespace ravlin
