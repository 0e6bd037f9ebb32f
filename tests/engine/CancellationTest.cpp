/*
 * Tests CCancellation's two flags, its job count and its cut-short rule. A fresh object keeps both
 * the work flag and the session flag off until Arm and RearmSession turn them on, and Request
 * turns both off. RearmSession restores only the session flag. After a request, JobEndedByCancel
 * reports true only for the last job still under way, and a later Arm starts a fresh round.
 */
#include "engine/Cancellation.h"

#include <gtest/gtest.h>

TEST(Cancellation, NothingRunsUntilArmedAndARequestStopsTheWorkAndTheSession)
{
    CCancellation cancellation;
    EXPECT_FALSE(cancellation.KeepRunning());
    EXPECT_FALSE(cancellation.SessionFlag()->load());
    cancellation.Arm();
    cancellation.RearmSession();
    EXPECT_TRUE(cancellation.KeepRunning());
    EXPECT_TRUE(cancellation.WorkFlag()->load());
    EXPECT_TRUE(cancellation.SessionFlag()->load());
    cancellation.Request();
    EXPECT_FALSE(cancellation.WorkFlag()->load());
    EXPECT_FALSE(cancellation.SessionFlag()->load());
}

TEST(Cancellation, RearmingTheSessionLeavesTheWorkCancelled)
{
    CCancellation cancellation;
    cancellation.Arm();
    cancellation.Request();
    cancellation.RearmSession();
    EXPECT_TRUE(cancellation.SessionFlag()->load());
    EXPECT_FALSE(cancellation.KeepRunning());
}

TEST(Cancellation, OnlyTheLastJobToEndAfterACancelSaysSo)
{
    CCancellation cancellation;
    cancellation.Arm();
    cancellation.JobStarted();
    cancellation.JobStarted();
    EXPECT_EQ(cancellation.JobsUnderWay(), 2);
    cancellation.Request();
    // The first of the two jobs to end is not the last.
    EXPECT_FALSE(cancellation.JobEndedByCancel());
    EXPECT_TRUE(cancellation.JobEndedByCancel());
    EXPECT_EQ(cancellation.JobsUnderWay(), 0);
    cancellation.Arm();
    cancellation.JobStarted();
    EXPECT_FALSE(cancellation.JobEndedByCancel());
}

TEST(Cancellation, CutShortTotalsAreNoMessageWithASize)
{
    EXPECT_TRUE(CCancellation::IsCutShort(CCancellation::kCutShortCount, CCancellation::kCutShortSizeKB));
    // A count of zero with a non-zero size is cut short, whatever the size.
    EXPECT_TRUE(CCancellation::IsCutShort(0, 7));
    EXPECT_FALSE(CCancellation::IsCutShort(0, 0));
    EXPECT_FALSE(CCancellation::IsCutShort(3, 1));
}
