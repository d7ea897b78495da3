// The application object that the platform tests need: in the program the
// player lives on the thread of a QApplication, whose event loop carries
// mpv's events and the results of work done on other threads.
#pragma once

#include <QCoreApplication>

namespace vorlan::test {

// Makes the test program's one QCoreApplication, the first time any test asks.
inline void EnsureCoreApplication() {
    static int argc = 1;
    static char name[] = "vorlan-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

}  // namespace vorlan::test
