/*
 * Checks the scripts holder's list of script versions. A newly added item starts with an empty
 * version and script, and its display name joins name and version with " - ". Assigning one
 * holder's versions to another gives the target independent copies and an update count of zero,
 * and indexing past the end throws.
 */
#include <gtest/gtest.h>

#include "KivTypes.h"
#include "scripts/WkScriptsSQL.h"

namespace {

TEST(ScriptsHolder, NewItemAndDisplayName) {
    TWkScriptsSQL holder;
    TKivSQLScriptVersion& item = holder.Versions().Add();
    EXPECT_EQ(holder.Versions().Owner(), &holder);
    EXPECT_EQ(item.Version, "");
    EXPECT_EQ(item.Script.Count(), 0);
    item.Name = "DATA.SQL";
    EXPECT_EQ(item.GetDisplayName(), "DATA.SQL - ");
    item.Version = "1.02";
    EXPECT_EQ(item.GetDisplayName(), "DATA.SQL - 1.02");
}

TEST(ScriptsHolder, AssignCopiesItemsIndependently) {
    TWkScriptsSQL source;
    for (const char* v : {"1.00", "1.01"}) {
        TKivSQLScriptVersion& it = source.Versions().Add();
        it.Name = "DATA.SQL";
        it.Version = v;
        it.Script.Add(std::string("-- ") + v);
    }
    TWkScriptsSQL target;
    target.Versions().Add().Name = "OLD.SQL";
    // The target's own OLD.SQL item is replaced, not kept: afterwards the count is 2, not 3.
    target.SetVersions(source.Versions());
    ASSERT_EQ(target.Versions().Count(), 2);
    EXPECT_EQ(target.Versions().Items(1).GetDisplayName(), "DATA.SQL - 1.01");
    EXPECT_EQ(target.Versions().UpdateCount(), 0);

    source.Versions().Items(1).Script.Add("changed");
    source.Versions().Items(1).Version = "9.99";
    EXPECT_EQ(target.Versions().Items(1).Script.Items(), std::vector<std::string>{"-- 1.01"});
    EXPECT_EQ(target.Versions().Items(1).Version, "1.01");
    EXPECT_THROW(target.Versions().Items(2), EKivException);
}

}  // namespace
