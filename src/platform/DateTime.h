// TDateTime: days since 1899-12-30 as a double, the fraction being the time of day, local time.
#pragma once

#include <cstdint>
#include <string>

using TDateTime = double;

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// False for parts that are no date and time (month 13, 30 February, hour 24, year outside 1..9999).
bool TryEncodeDateTime(const TDateParts &parts, TDateTime &value);
// 0 for invalid parts.
TDateTime EncodeDateTime(const TDateParts &parts);
// Rounded to the millisecond; a value that is no date (NaN, outside years 1..9999) gives 1899-12-30.
TDateParts DecodeDateTime(TDateTime value);
// Current local date and time.
TDateTime Now();
// From and to the seconds of the Unix epoch, in local time.
TDateTime UnixToDateTime(int64_t unixSeconds);
int64_t DateTimeToUnix(TDateTime value);
// "yyyy-mm-dd hh:nn:ss": the date-and-time text of logs and settings.
std::string DateTimeToStr(TDateTime value);
// "yyyy-mm-dd hh:nn:ss" of a time in seconds of the Unix epoch (local).
std::string FileTimeText(int64_t unixSeconds);
// The last-write time of an existing file in that form; empty for a missing file or a folder.
std::string GetFileDateText(const std::string &fileName);
