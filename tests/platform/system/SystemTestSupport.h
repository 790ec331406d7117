#pragma once
// The one application object of the system tests, made by whichever test needs it first.
#include "tests/support/TestApp.h"

namespace qeltest {

inline QCoreApplication& App() {
    return TestApplication<QCoreApplication>("test_platform_system");
}

}  // namespace qeltest
