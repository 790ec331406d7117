#pragma once
// Makes the geometric entity classes known to the entity-class registry under their class
// names, so the database and readers can create them by name. The library runs it when it
// starts; running it again changes nothing.
namespace ravlin {

void RegisterGeometricEntityClasses();

}  // namespace ravlin
