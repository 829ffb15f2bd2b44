/*
 * Converts between calendar parts, day numbers, text and Unix seconds. A day number counts days
 * from 1899-12-30, with the time of day as its fraction. It carries local time, so the Unix
 * conversions depend on the time zone while encoding and decoding do not. Tests that need a
 * certain zone set it for the whole process, and their fixture puts the former one back.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

namespace {

// Gives the tests one readable value to compare, down to the millisecond. It does no checking, so
// it can also label invalid parts.
std::string partsText(const TDateParts &p) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.MilliSecond);
    return buffer;
}

TEST(DateTime, EncodeKnownDays) {
    struct Case {
        TDateParts parts;
        double expected;
    };
    const Case cases[] = {
        {{1899, 12, 30}, 0.0},
        {{1900, 1, 1}, 2.0},
        {{1970, 1, 1}, 25569.0},
        {{2000, 2, 29}, 36585.0},
        {{2026, 12, 17, 12}, 46373.5},
        {{2026, 12, 17, 6}, 46373.25},
        {{9999, 12, 31}, 2958465.0},
        {{1, 1, 1}, -693593.0},
        // Before 1899-12-30 the time of day is subtracted from the negative day number.
        {{1899, 12, 29, 6}, -1.25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(partsText(c.parts));
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts), c.expected);
    }
}

TEST(DateTime, InvalidPartsAreRejected) {
    // Each entry breaks one rule. 2100 is divisible by 100 but not by 400, so it has no 29
    // February. Hour 24 and second 60 are refused, not carried over.
    const TDateParts cases[] = {
        {2026, 2, 29},
        {2100, 2, 29},
        {2026, 13, 1},
        {2026, 0, 1},
        {2026, 4, 31},
        {0, 1, 1},
        {10000, 1, 1},
        {2026, 1, 1, 24},
        {2026, 1, 1, 0, 60},
        {2026, 1, 1, 0, 0, 60},
        {2026, 1, 1, 0, 0, 0, 1000},
        {2026, 1, 1, -1},
    };
    for (const auto &p : cases) {
        SCOPED_TRACE(partsText(p));
        // The 123.0 shows that a failed try leaves the output alone. EncodeDateTime returns 0.0
        // instead, which is also the valid day 1899-12-30, so only the try form tells the two
        // apart.
        TDateTime value = 123.0;
        EXPECT_FALSE(TryEncodeDateTime(p, value));
        EXPECT_EQ(value, 123.0);
        EXPECT_EQ(EncodeDateTime(p), 0.0);
    }
}

TEST(DateTime, DecodeRoundsToTheMillisecond) {
    EXPECT_EQ(partsText(DecodeDateTime(0.5)), "1899-12-30 12:00:00.000");
    EXPECT_EQ(partsText(DecodeDateTime(46373.5)), "2026-12-17 12:00:00.000");
    // The nearest double lies slightly below a third, so cutting off instead of rounding could
    // give 07:59:59.999.
    EXPECT_EQ(partsText(DecodeDateTime(1.0 / 3.0)), "1899-12-30 08:00:00.000");
    // Less than half a millisecond before midnight is the next day.
    EXPECT_EQ(partsText(DecodeDateTime(46373.0 - 1e-9)), "2026-12-17 00:00:00.000");
    // The fraction counts forward from midnight even for negative days: day -1 at 0.25 is 06:00 on
    // the 29th, not 18:00 on the 28th.
    EXPECT_EQ(partsText(DecodeDateTime(-1.25)), "1899-12-29 06:00:00.000");
}

TEST(DateTime, DecodeOfNoDateIsNeutral) {
    // The last two values lie one day outside the supported range, which runs from -693593
    // (0001-01-01) to 2958465 (9999-12-31).
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            1e300,
                            -1e300,
                            2958466.0,
                            -693594.0};
    for (double v : cases) {
        SCOPED_TRACE(v);
        EXPECT_EQ(partsText(DecodeDateTime(v)), "1899-12-30 00:00:00.000");
        EXPECT_EQ(DateTimeToStr(v), "1899-12-30 00:00:00");
    }
}

TEST(DateTime, EncodeDecodeRoundTrip) {
    // 2026-03-29 02:30 is skipped by the clocks in Berlin but must survive, as no zone is involved
    // here.
    const TDateParts cases[] = {
        {1899, 12, 30},
        {1899, 12, 29, 6, 30, 15, 250},
        {1, 1, 1, 0, 0, 0, 1},
        {1900, 2, 28, 23, 59, 59, 999},
        {2000, 2, 29, 12, 34, 56, 789},
        {2026, 12, 17, 12},
        {2026, 3, 29, 2, 30},
        {2038, 1, 19, 3, 14, 8, 0},
        {9999, 12, 31, 23, 59, 59, 999},
    };
    for (const auto &p : cases) {
        SCOPED_TRACE(partsText(p));
        EXPECT_EQ(partsText(DecodeDateTime(EncodeDateTime(p))), partsText(p));
    }
}

TEST(DateTime, DateTimeToStrIsZeroPadded) {
    // The 890 milliseconds are dropped, not rounded up to second 08.
    EXPECT_EQ(DateTimeToStr(EncodeDateTime({2026, 3, 4, 5, 6, 7, 890})), "2026-03-04 05:06:07");
    EXPECT_EQ(DateTimeToStr(46373.5), "2026-12-17 12:00:00");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime({1, 1, 1})), "0001-01-01 00:00:00");
}

// Runs with a fixed time zone given as a POSIX rule, so no zone database is needed.
class DateTimeZone : public ::testing::Test {
protected:
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // means TZ was not set, so TearDown removes it again.
    void SetUp() override {
        if (const char *tz = std::getenv("TZ"))
            savedTz_ = tz;
    }
    void TearDown() override {
        if (savedTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void useZone(const char *rule) {
        setenv("TZ", rule, 1);
        // Makes the C library read the changed TZ.
        tzset();
    }

private:
    std::optional<std::string> savedTz_;
};

// POSIX offsets count westward, so -1 is one hour ahead of UTC. Summer time runs from the last
// Sunday in March to the last Sunday in October, ending at 03:00.
constexpr const char *berlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST_F(DateTimeZone, UnixSecondsInUtc) {
    useZone("UTC0");
    EXPECT_EQ(UnixToDateTime(0), 25569.0);
    EXPECT_EQ(UnixToDateTime(86400 + 43200), 25570.5);
    EXPECT_EQ(DateTimeToUnix(25569.5), 43200);
    // Here -1 is a real time, one second before the epoch, and not an error mark.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime({1969, 12, 31, 23, 59, 59})), -1);
    // Rounded to the nearest second.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime({1970, 1, 1, 0, 0, 1, 600})), 2);
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime({1970, 1, 1, 0, 0, 1, 400})), 1);
}

TEST_F(DateTimeZone, UnixSecondsInLocalTimeWithSummerTime) {
    useZone(berlin);
    EXPECT_EQ(DateTimeToStr(UnixToDateTime(0)), "1970-01-01 01:00:00");
    // This instant is 10:00 UTC, shown two hours later in summer. The December value below is
    // 11:00 UTC, one hour behind local noon.
    EXPECT_EQ(DateTimeToStr(UnixToDateTime(1782900000)), "2026-07-01 12:00:00");
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime({2026, 7, 1, 12})), 1782900000);
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime({2026, 12, 17, 12})), 1797505200);
}

TEST_F(DateTimeZone, UnixRoundTrip) {
    // Includes the 32-bit limit and a value beyond it. None falls in the hour repeated in October,
    // where one local time stands for two instants.
    const int64_t seconds[] = {0, 1, -1, 86399, 951782400, 1782900000, 1797505200, 2147483647, 4102444800};
    for (const char *zone : {"UTC0", berlin}) {
        useZone(zone);
        for (int64_t s : seconds) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(s));
            EXPECT_EQ(DateTimeToUnix(UnixToDateTime(s)), s);
        }
        // The reverse direction uses whole seconds, since Unix seconds would lose the
        // milliseconds.
        for (const TDateParts &p : {TDateParts{2026, 12, 17, 12}, TDateParts{2026, 7, 1, 8, 9, 10},
                                    TDateParts{2000, 2, 29, 23, 59, 59}}) {
            SCOPED_TRACE(std::string(zone) + " " + partsText(p));
            const TDateTime value = EncodeDateTime(p);
            EXPECT_EQ(partsText(DecodeDateTime(UnixToDateTime(DateTimeToUnix(value)))), partsText(p));
        }
    }
}

TEST(DateTime, NowIsLocalTime) {
    // time() drops the fraction of the second, so this lower bound cannot be later than Now() on a
    // steady clock.
    const TDateTime before = UnixToDateTime(int64_t(std::time(nullptr)));
    const TDateTime now = Now();
    // time() may read a coarser clock than Now(), a tick behind it at a second's turn.
    const TDateTime after = UnixToDateTime(int64_t(std::time(nullptr)) + 2);
    EXPECT_GE(now, before);
    EXPECT_LT(now, after);
}

} // namespace
