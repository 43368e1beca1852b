#pragma once
// One application object for a whole test binary (widgets need it).

#include <QApplication>

inline QApplication *testApp()
{
    static int argc = 1;
    static char name[] = "ruva_core_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return app;
}
