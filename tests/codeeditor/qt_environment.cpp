// The application object for the whole test binary: widget tests need one, and gtest_main
// provides main(), so it is created by a global test environment.
#include "support/testapp.h"

#include <gtest/gtest.h>

namespace
{

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ruva_test::app(); }
};

const auto *const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
