// Campaign times: ISO-8601 in, microseconds since 1970-01-01T00:00:00Z kept,
// ISO-8601 in UTC out.
#ifndef ZIROZEV_HISTORY_TIMES_H
#define ZIROZEV_HISTORY_TIMES_H

#include <cstdint>
#include <string>

// YYYY-MM-DD, optionally followed by T (or a blank) and HH:MM, :SS, a
// fraction of up to 6 digits, then Z or an offset +HH:MM, -HH:MM, +HHMM or
// +HH; without a zone, UTC. False for anything else or a date that does not
// exist.
bool analyse_temps(const char* texte, int64_t* microsecondes);
// "2027-01-05T04:40:52Z", the fraction written when it is not 0, without
// its trailing zeros.
std::string ecrit_temps(int64_t microsecondes);

#endif
