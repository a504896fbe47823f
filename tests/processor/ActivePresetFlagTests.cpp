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

TEST (ActivePresetFlag, AnAnswerToARequestTakesEffectOnlyOverAnOlderDecision)
{
    ActivePresetFlag flag;
    flag.set (true, 3); // a save, request 3

    flag.setIfOlder (false, 3); // the audio thread answering request 3 itself: the save decided
    EXPECT_TRUE (flag.isUser());

    flag.setIfOlder (false, 2); // an older request
    EXPECT_TRUE (flag.isUser());
    EXPECT_EQ (flag.getSequence(), 3u);

    flag.setIfOlder (false, 4); // a block taken before its own request had decided
    EXPECT_FALSE (flag.isUser());
    EXPECT_EQ (flag.getSequence(), 4u);
}

} // namespace
