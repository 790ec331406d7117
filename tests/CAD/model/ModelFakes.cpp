/*
 * Defines the fakes' class information and TestEntry's free counter.
 */
#include "ModelFakes.h"

namespace ravlin::testing {

KW_DEFINE_OBJECT_CLASS(TestContainer, TkwDXFObjectEntity, {})
KW_DEFINE_OBJECT_CLASS(TestEntry, TkwDXFOwneredItem, {})
int TestEntry::Frees = 0;

}  // namespace ravlin::testing
