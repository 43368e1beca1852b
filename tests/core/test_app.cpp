#include "core/app.h"

#include <gtest/gtest.h>

using namespace ruva;

namespace
{
struct Thing {
};
} // namespace

TEST(AccessPoint, OnlyTheCurrentOwnerClearsItsEntry)
{
    AccessPoint<Thing> entry;
    Thing first, second;
    EXPECT_FALSE(entry);
    entry.set(&first);
    entry.set(&second);  // a successor took the place
    entry.clear(&first); // the first one going away must not clear it
    EXPECT_EQ(entry.get(), &second);
    entry.clear(&second);
    EXPECT_EQ(entry.get(), nullptr);
}

TEST(App, OneObjectWithTheSharedValues)
{
    EXPECT_EQ(&app(), &app());
    EXPECT_EQ(app().config(), app().config()); // never replaced
    EXPECT_EQ(app().themes(), app().themes());
    EXPECT_EQ(App::version(), "4.20.0");
}
