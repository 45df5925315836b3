/*
 * Tests the date and time helpers around the orbit code. Day numbers count from day 0 on 31
 * December 1979, and calendar dates use two-digit years with a pivot. TDateTime values have 30
 * December 1899 as 0 and must encode and decode on both sides of it. Dates are formatted with
 * English names and in the RFC 822 style, and Last-Modified headers are parsed, setting the value
 * to 0 on any failure. Local and UTC conversions are tested under zones set through TZ, and grid
 * captions are looked up by index.
 */
#include "orbit/Sat.h"
#include "orbit/Satutil.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Each test case runs in a process of its own, so a zone set here stays here.
void UseZone(const char* zone)
{
    // tzset makes the C library read TZ again, so later local-time conversions use the new zone.
    setenv("TZ", zone, 1);
    tzset();
}

}  // namespace

TEST(Satutil, DayNumbersAndCalendarDates)
{
    EXPECT_EQ(DateTimeToDayNumber(EncodeDateTime(1979, 12, 31)), 0.0);
    EXPECT_EQ(DateTimeToDayNumber(EncodeDateTime(1980, 1, 1, 12)), 1.5);
    // The milliseconds vanish: whole seconds only.
    EXPECT_DOUBLE_EQ(DateTimeToDayNumber(EncodeDateTime(2021, 6, 9, 10, 18, 14, 999)),
                     15136 + 37094.0 / 86400);
    EXPECT_EQ(TSat::DayNumberOfDate(6, 9, 21), 15136);
    // The argument order is month, day, two-digit year. Day 0 of January 1970 is 31 December 1969,
    // which is 3650 + 2 leap days = 3652 days before day 0.
    EXPECT_EQ(TSat::DayNumberOfDate(1, 0, 70), -3652);
    EXPECT_EQ(TSat::DayNumberOfDate(1, 1, 80), 1);
    EXPECT_EQ(TSat::DayNumberOfDate(1, 19, 38), 21204);

    // The two-digit pivot applies to the year after January and February
    // were moved to the year before.
    struct Case { int month, day, year; const char* date; };
    // January 1 of 51 is counted in year 50, which pivots to 2050, so it comes out as 2051-01-01.
    // March 1 of 51 stays in 51 and pivots to 1951.
    const Case cases[] = {{3, 1, 51, "1951-03-01"}, {3, 1, 50, "2050-03-01"},
                          {1, 1, 51, "2051-01-01"}, {12, 31, 99, "1999-12-31"}};
    for (const Case& c : cases) {
        const TDateTime t = TSat::DayNumberToDateTime(TSat::DayNumberOfDate(c.month, c.day, c.year));
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd", t), c.date);
    }
    // Gives the Julian date of day 0 of the year, that is 0h on the 31st of December before it. 1
    // January 2000 at 0h is 2451544.5, one more.
    EXPECT_EQ(TSat::JulianDateOfYear(2000), 2451543.5);
    EXPECT_EQ(TSat::JulianDateOfYear(1980), 2444238.5);
    // The element-set epoch is yyddd.ddd: 56 maps to 2056 and 57 to 1957, and day 001.5 adds 1.5
    // to that year's day 0.
    EXPECT_EQ(TSat::EpochJulianDate(56001.5), TSat::JulianDateOfYear(2056) + 1.5);
    EXPECT_EQ(TSat::EpochJulianDate(57001.5), TSat::JulianDateOfYear(1957) + 1.5);
    // Subtracting DayNumberJulianOffset from an epoch's Julian date gives the program's day number
    // for the same instant.
    EXPECT_NEAR(TSat::EpochJulianDate(21304.72123285) - DayNumberJulianOffset,
                TSat::DayNumberOfDate(1, 0, 21) + 304.72123285, 1e-8);
}

TEST(Satutil, DatesBeforeDayZeroDecodeAsTheyWereEncoded)
{
    struct Case { int year, month, day, hour, minute, second, ms; const char* text; };
    // The 29 and 30 December 1899 cases lie on either side of TDateTime 0, where the whole part
    // turns negative. The time of day, down to the last millisecond, must still decode to the date
    // that was encoded.
    const Case cases[] = {
        {1002, 3, 8, 14, 5, 9, 0, "Mon, 08 Mar 1002 14:05:09 GMT"},  // the proleptic calendar's weekday
        {1899, 12, 29, 6, 0, 0, 0, "Fri, 29 Dec 1899 06:00:00 GMT"},
        {1899, 12, 29, 23, 59, 59, 999, "Fri, 29 Dec 1899 23:59:59 GMT"},
        {1899, 12, 30, 6, 0, 0, 0, "Sat, 30 Dec 1899 06:00:00 GMT"},
    };
    for (const Case& c : cases) {
        const TDateParts p = DecodeDateTime(EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms));
        EXPECT_EQ(FormatRFC822Date(EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second)).toStdString(), c.text);
        EXPECT_EQ((std::vector<int>{p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond}),
                  (std::vector<int>{c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms}))
            << c.text;
    }
}

TEST(Satutil, FormatsWithEnglishNames)
{
    const TDateTime t = EncodeDateTime(2021, 6, 9, 10, 18, 14);
    EXPECT_EQ(FormatDateTime("ddd d mmm yyyy hh:nn:ss", t), "Wed 9 Jun 2021 10:18:14");
    // "mm" is the month and "nn" the minutes.
    EXPECT_EQ(FormatDateTime("yymmdd_hhnnss", t), "210609_101814");
    EXPECT_EQ(FormatDateTime("dddd d mmmm", t), "Wednesday 9 June");
    EXPECT_EQ(FormatRFC822Date(t), "Wed, 09 Jun 2021 10:18:14 GMT");
    EXPECT_EQ(FormatRFC822Date(EncodeDateTime(2021, 1, 5, 1, 2, 3)), "Tue, 05 Jan 2021 01:02:03 GMT");
    EXPECT_EQ(FormatRFC822Date(EncodeDateTime(999, 12, 26, 0, 0, 0)), "Thu, 26 Dec 999 00:00:00 GMT");
    // A TDateTime of 1 h 5 min 7 s past 0 is a duration. An hour or more prints as h:m:ss with an
    // unpadded minute, and less than an hour as mm:ss.
    EXPECT_EQ(TSat::FormatDuration(EncodeDateTime(1899, 12, 30, 1, 5, 7)), "1:5:07");
    EXPECT_EQ(TSat::FormatDuration(12.0 * 60 / 86400 + 3.0 / 86400), "12:03");
}

TEST(Satutil, LastModifiedHeaders)
{
    TDateTime t = -1;
    ASSERT_TRUE(ParseLastModified("Wed, 09 Jun 2021 10:18:14 GMT", t));
    EXPECT_EQ(t, EncodeDateTime(2021, 6, 9, 10, 18, 14));

    struct Case { const char* name; const char* text; };
    // Each case must return false and leave t at 0, whatever it held before. The month must match
    // one whole capitalised abbreviation, and dates before TDateTime 0 are refused even though
    // FormatRFC822Date can produce them.
    const Case bad[] = {
        {"unknown month", "Wed, 09 Jux 2021 10:18:14 GMT"},
        {"month across two abbreviations", "Wed, 09 anF 2021 10:18:14 GMT"},
        {"lower-case month", "Wed, 09 jun 2021 10:18:14 GMT"},
        {"garbage", "yesterday, around noon, I think"},
        {"too short", "Wed, 09 Jun 2021"},
        {"RFC 850 form", "Wednesday, 09-Jun-21 10:18:14 GMT"},
        {"no such day", "Thu, 31 Feb 2021 10:18:14 GMT"},
        {"hour 25", "Wed, 09 Jun 2021 25:18:14 GMT"},
        {"letters in the year", "Wed, 09 Jun 20x1 10:18:14 GMT"},
        {"before the calendar's day 0", "Tue, 08 Mar 1002 14:05:09 GMT"},
        {"the day before day 0", "Fri, 29 Dec 1899 00:00:00 GMT"},
        {"empty", ""},
    };
    for (const Case& c : bad) {
        t = 12345;
        EXPECT_FALSE(ParseLastModified(c.text, t)) << c.name;
        EXPECT_EQ(t, 0) << c.name;
    }
    ASSERT_TRUE(ParseLastModified("Sat, 30 Dec 1899 23:59:59 GMT", t)) << "day 0 itself is a date";
    EXPECT_EQ(FormatRFC822Date(t), "Sat, 30 Dec 1899 23:59:59 GMT");

    // The program's own date texts are not changed by a parse.
    EXPECT_EQ(FormatDateTime("ddd d mmm yyyy hh:nn:ss", EncodeDateTime(2021, 6, 9, 10, 18, 14)),
              "Wed 9 Jun 2021 10:18:14");
}

TEST(Satutil, NowInAZoneAnHourEast)
{
    UseZone("CET-1");  // an hour east of Greenwich, no daylight saving
    // With 0 as argument these functions work on the current instant. UTC now and local now are
    // therefore an hour apart, and the tolerance covers the clock moving on between calls.
    const double utcDay = DateTimeToDayNumber(0);
    const double localDay = DateTimeToDayNumber(NowLocal());
    EXPECT_NEAR(localDay - utcDay, 1.0 / 24, 2.0 / 86400);
    EXPECT_NEAR(UTCToLocal(0) - LocalToUTC(0), 1.0 / 24, 2.0 / 86400);
    EXPECT_NEAR(TSat::CurrentDayNumber(), utcDay, 2.0 / 86400);
}

TEST(Satutil, ConversionsUseTheOffsetOfThatInstant)
{
    UseZone("Europe/Berlin");
    const TDateTime winter = EncodeDateTime(2021, 1, 15, 12, 0, 0);
    const TDateTime summer = EncodeDateTime(2021, 7, 15, 12, 0, 0);
    // The offset is +1 h in January and +2 h in July, so each conversion must use the rule in
    // force at that instant rather than the current one.
    EXPECT_DOUBLE_EQ(UTCToLocal(winter), EncodeDateTime(2021, 1, 15, 13, 0, 0));
    EXPECT_DOUBLE_EQ(UTCToLocal(summer), EncodeDateTime(2021, 7, 15, 14, 0, 0));
    EXPECT_DOUBLE_EQ(LocalToUTC(EncodeDateTime(2021, 7, 15, 14, 0, 0)), summer);
    EXPECT_DOUBLE_EQ(LocalToUTC(EncodeDateTime(2021, 1, 15, 13, 0, 0)), winter);
    // Around the change to summer time (01:00 UTC on 28 March 2021).
    EXPECT_DOUBLE_EQ(UTCToLocal(EncodeDateTime(2021, 3, 28, 0, 59, 0)),
                     EncodeDateTime(2021, 3, 28, 1, 59, 0));
    EXPECT_DOUBLE_EQ(UTCToLocal(EncodeDateTime(2021, 3, 28, 1, 0, 0)),
                     EncodeDateTime(2021, 3, 28, 3, 0, 0));
    EXPECT_DOUBLE_EQ(LocalToUTC(EncodeDateTime(2021, 3, 28, 3, 30, 0)),
                     EncodeDateTime(2021, 3, 28, 1, 30, 0));
}

TEST(Satutil, OrbitGridCaptions)
{
    EXPECT_EQ(OrbitGridCaption(0), "Description");
    EXPECT_EQ(OrbitGridCaption(1), "Spacecraft Name");
    EXPECT_EQ(OrbitGridCaption(15), "Bstar Drag Term");
    EXPECT_EQ(OrbitGridCaption(21), "Decay date");
    // Index 22 comes after the last caption at 21 and gives an empty string.
    EXPECT_EQ(OrbitGridCaption(22), "");
}
