#include "processor/ActivePresetFlag.h"

#include <gtest/gtest.h>

namespace
{
TEST (ActivePresetFlag, AnOlderRequestNeverOverwritesANewerDecision)
{
    ActivePresetFlag flag;
    flag.set (true, 7); // a user preset loaded as request 7

    flag.setUnlessNewer (false, 6); // the audio thread acting on an older factory request
    EXPECT_TRUE (flag.isUser());
    EXPECT_EQ (flag.getSequence(), 7u);

    flag.setUnlessNewer (false, 8); // a newer factory request
    EXPECT_FALSE (flag.isUser());
    EXPECT_EQ (flag.getSequence(), 8u);

    flag.setUnlessNewer (true, 8); // the same request again changes the state as asked
    EXPECT_TRUE (flag.isUser());
}

TEST (ActivePresetFlag, AHostChangeClearsTheUserPresetUnlessOneIsOnItsWay)
{
    ActivePresetFlag flag;
    flag.set (true, 3);

    flag.clearUnless ([] { return true; });
    EXPECT_TRUE (flag.isUser());

    flag.clearUnless ([] { return false; });
    EXPECT_FALSE (flag.isUser());
    EXPECT_EQ (flag.getSequence(), 3u);

    flag.clearUnless ([] { return false; }); // already a factory preset: nothing to do
    EXPECT_FALSE (flag.isUser());
}
} // namespace
