// A QApplication for the whole test binary: widget tests need one, and gtest_main provides
// main(), so the application is created by a global test environment.
#include <QApplication>

#include <gtest/gtest.h>

namespace
{

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "codeeditor_tests";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance())
            _app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete _app;
        _app = nullptr;
    }

private:
    QApplication *_app = nullptr;
};

const auto *const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
