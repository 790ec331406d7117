#pragma once
// The one application object of the system tests, made by whichever test needs it first.
#include <QCoreApplication>

namespace qeltest {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_platform_system";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the application object must outlive every static of the toolkit.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

}  // namespace qeltest
