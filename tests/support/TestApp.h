#pragma once
// The one application object of a test program, made by whichever test needs it first. A
// process may make only one in its life: every test of a program asks here, never makes its own.
#include <QCoreApplication>

namespace qeltest {

// App is QCoreApplication, QGuiApplication or QApplication, the same in all tests of a program;
// the name of the first call is the application's.
template <class App>
App& TestApplication(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    // Never destroyed: the application object must outlive every static of the toolkit.
    static App* app = new App(argc, argv);
    return *app;
}

}  // namespace qeltest
