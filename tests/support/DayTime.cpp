#include "DayTime.h"

#include <cstdlib>
#include <ctime>

void KeepClearOfNightPause() {
    const time_t now = time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    const int minute = utc.tm_hour * 60 + utc.tm_min;
    // Ten minutes of margin on either side of 22:30-22:59, for the test's own run.
    const bool near = minute >= 22 * 60 + 20 && minute < 23 * 60 + 10;
    setenv("TZ", near ? "WKT1" : "UTC0", 1);
    tzset();
}
