#pragma once
// Draw order by height for drawings without sort tables: entities lower down are drawn first.
namespace ravlin {

class TkwDXFEntity;

// Orders the children of the model space block by the middle height of their boxes, keeping
// the file's order among entities of the same height. False when nothing needed ordering.
bool SortEntitiesInZDepth(TkwDXFEntity* modelSpace);

}  // namespace ravlin
