#pragma once
// What the engine registers before it shows or draws any file: the picture formats that
// the navigator, the quick view and the thumbnail exports load by extension.
namespace ravlin {

// Raster pictures, metafiles, DXF and DWG drawings and plot files. Each registration changes
// nothing when repeated, so every entry point calls this.
void StartEngine();

}  // namespace ravlin
