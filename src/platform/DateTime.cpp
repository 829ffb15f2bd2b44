/*
 * Converts between calendar parts, day-count doubles and Unix seconds. The two civil-date
 * functions do the calendar arithmetic on days from 1970, and unixDateDelta shifts those to the
 * 1899 base. Text and Unix conversions first decode the double into parts, so a value that is no
 * date comes out as 1899-12-30. Local time comes from localtime_r and mktime, with zoneless
 * arithmetic where they fail.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace {

constexpr int64_t msPerDay = 86400000;
constexpr int64_t secondsPerDay = 86400;
// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t unixDateDelta = 25569;
// 0001-01-01 and 9999-12-31: values outside cannot be dates.
constexpr int64_t minDay = -693593;
constexpr int64_t maxDay = 2958465;

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1..12; validParts tests it before calling here.
int daysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years start in March here, so the leap day falls at the end: January and February count to
    // the year before. 1970-01-01 becomes year 1969, day 306 and day 719468 of the whole count,
    // hence 0 after the subtraction.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Month starts are counted from March: 0, 31, 61 for March, April, May.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int &year, int &month, int &day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. Day 1460, a 29 February, gives (1460 - 1) /
    // 365 = 3 and stays in its year; a plain division would give 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

bool validParts(const TDateParts &p) {
    return p.Year >= 1 && p.Year <= 9999 && p.Month >= 1 && p.Month <= 12 && p.Day >= 1 &&
           p.Day <= daysInMonth(p.Year, p.Month) && p.Hour >= 0 && p.Hour <= 23 && p.Minute >= 0 &&
           p.Minute <= 59 && p.Second >= 0 && p.Second <= 59 && p.MilliSecond >= 0 && p.MilliSecond <= 999;
}

TDateParts partsFromTm(const std::tm &t, int milliSecond) {
    TDateParts p;
    p.Year = t.tm_year + 1900;
    p.Month = t.tm_mon + 1;
    p.Day = t.tm_mday;
    p.Hour = t.tm_hour;
    p.Minute = t.tm_min;
    // A leap second is shown as the last ordinary one.
    p.Second = t.tm_sec > 59 ? 59 : t.tm_sec;
    p.MilliSecond = milliSecond;
    return p;
}

TDateTime fromLocalSeconds(int64_t unixSeconds, int milliSecond) {
    std::time_t t = std::time_t(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local)) {
        TDateTime result = 0;
        if (TryEncodeDateTime(partsFromTm(local, milliSecond), result))
            return result;
    }
    // Out of the range of local time: plain arithmetic, without a zone.
    return double(unixSeconds) / double(secondsPerDay) + double(unixDateDelta);
}

} // namespace

// On false, value keeps what it held.
bool TryEncodeDateTime(const TDateParts &parts, TDateTime &value) {
    if (!validParts(parts))
        return false;
    const double days = double(daysFromCivil(parts.Year, parts.Month, parts.Day) + unixDateDelta);
    const int64_t ms =
        ((int64_t(parts.Hour) * 60 + parts.Minute) * 60 + parts.Second) * 1000 + parts.MilliSecond;
    const double time = double(ms) / double(msPerDay);
    // Before 1899-12-30 the sign belongs to the day part only: 1899-12-29 06:00 is -1.25.
    value = days >= 0 ? days + time : days - time;
    return true;
}

// A result of 0 is also midnight of 1899-12-30, so it does not prove the parts invalid.
TDateTime EncodeDateTime(const TDateParts &parts) {
    TDateTime value = 0;
    return TryEncodeDateTime(parts, value) ? value : 0.0;
}

TDateParts DecodeDateTime(TDateTime value) {
    // Below zero the time runs downwards, so the first day reaches almost to minDay - 1. The
    // finite test keeps NaN, which fails both comparisons, away from the integer cast.
    if (!std::isfinite(value) || value <= double(minDay - 1) || value >= double(maxDay + 1))
        return TDateParts{};
    int64_t days = int64_t(std::trunc(value));
    // The distance from the whole day is the time on either side of zero: -1.25 gives day -1 and
    // 21600000 ms, 06:00.
    int64_t ms = std::llround(std::fabs(value - double(days)) * double(msPerDay));
    if (ms >= msPerDay) {
        // Rounded up to the next midnight.
        ms -= msPerDay;
        days += value >= 0 ? 1 : -1;
    }
    // Rounding may have carried the last moment of 9999 past maxDay.
    if (days < minDay || days > maxDay)
        return TDateParts{};
    TDateParts p;
    civilFromDays(days - unixDateDelta, p.Year, p.Month, p.Day);
    p.Hour = int(ms / 3600000);
    p.Minute = int(ms / 60000 % 60);
    p.Second = int(ms / 1000 % 60);
    p.MilliSecond = int(ms % 1000);
    return p;
}

TDateTime Now() {
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromLocalSeconds(int64_t(ts.tv_sec), int(ts.tv_nsec / 1000000));
}

TDateTime UnixToDateTime(int64_t unixSeconds) {
    return fromLocalSeconds(unixSeconds, 0);
}

int64_t DateTimeToUnix(TDateTime value) {
    const TDateParts p = DecodeDateTime(value);
    std::tm t{};
    t.tm_year = p.Year - 1900;
    t.tm_mon = p.Month - 1;
    t.tm_mday = p.Day;
    t.tm_hour = p.Hour;
    t.tm_min = p.Minute;
    // To the nearest second; mktime carries a 60 into the next minute.
    t.tm_sec = p.Second + (p.MilliSecond >= 500 ? 1 : 0);
    // Lets mktime find out whether daylight saving applies.
    t.tm_isdst = -1;
    const std::time_t result = std::mktime(&t);
    if (result != std::time_t(-1))
        return int64_t(result);
    // -1 is also one second before the epoch: tell it from a failure.
    std::tm check{};
    const std::time_t minusOne = -1;
    // A mktime that succeeded has normalised t, so equal fields mean a true -1.
    if (localtime_r(&minusOne, &check) && check.tm_year == t.tm_year && check.tm_mon == t.tm_mon &&
        check.tm_mday == t.tm_mday && check.tm_hour == t.tm_hour && check.tm_min == t.tm_min &&
        check.tm_sec == t.tm_sec)
        return -1;
    // mktime failed: plain arithmetic, without a zone.
    const int64_t days = daysFromCivil(p.Year, p.Month, p.Day);
    const int64_t seconds = (int64_t(p.Hour) * 60 + p.Minute) * 60 + t.tm_sec;
    return days * secondsPerDay + seconds;
}

std::string DateTimeToStr(TDateTime value) {
    const TDateParts p = DecodeDateTime(value);
    char buffer[40];
    // Milliseconds are cut, not rounded: 12:00:00.900 prints as 12:00:00, while DateTimeToUnix
    // would go up to the next second.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
    return buffer;
}

std::string FileTimeText(int64_t unixSeconds) {
    return DateTimeToStr(UnixToDateTime(unixSeconds));
}

std::string GetFileDateText(const std::string &fileName) {
    struct stat st {};
    // stat follows links, so a link to a regular file gives the target's time.
    if (fileName.empty() || stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    return FileTimeText(int64_t(st.st_mtime));
}
