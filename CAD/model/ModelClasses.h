#pragma once
// Start-up of the drawing model: every model class the database and the readers make by class
// name is entered in the entity-class registry, and line types get the maker of their text and
// shape outlines. Running it again changes nothing.
namespace ravlin {

void RegisterModelClasses();
// The classes the drawing's XML form names as elements, entered in the XML class registry.
void RegisterXMLModelClasses();

}  // namespace ravlin
