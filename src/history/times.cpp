// ISO-8601 dates and times, by the civil calendar (proleptic Gregorian).
#include "history/times.h"


#include "checked_calls.h"

namespace {

// Converts between ISO-8601 text and a count of microseconds since 1970 in UTC. Reading takes
// fixed-width fields with chiffres, checks that the date exists, counts its days with
// jours_depuis_1970, then adds the time of day and takes off the zone offset. Writing splits the
// count into days and time of day, and date_civile, the inverse of jours_depuis_1970, gives the
// date back.
constexpr int64_t MICRO = 1000000;

// Days from 1970-01-01 to the civil date (Howard Hinnant's days_from_civil).
int64_t jours_depuis_1970(int64_t annee, unsigned mois, unsigned jour)
{
    // The year is made to start in March, so that a leap day falls at its very end: 1970-01-01 is
    // handled as month 10 of 1969.
    annee -= mois <= 2;
    // Division truncates towards zero, so a negative year is shifted first to round down: year -1
    // gives era -1 and year 399 within it.
    const int64_t ere = (annee >= 0 ? annee : annee - 399) / 400;
    const unsigned annee_de_l_ere = unsigned(annee - ere * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92
    // and so on.
    const unsigned jour_de_l_annee = (153 * (mois > 2 ? mois - 3 : mois + 9) + 2) / 5 + jour - 1;
    const unsigned jour_de_l_ere = annee_de_l_ere * 365 + annee_de_l_ere / 4 - annee_de_l_ere / 100 + jour_de_l_annee;
    return ere * 146097 + int64_t(jour_de_l_ere) - 719468;
}

void date_civile(int64_t jours, int64_t* annee, unsigned* mois, unsigned* jour)
{
    jours += 719468;
    const int64_t ere = (jours >= 0 ? jours : jours - 146096) / 146097;
    const unsigned jour_de_l_ere = unsigned(jours - ere * 146097);
    // The corrections take out the leap days before dividing by 365. On the era's last day,
    // 146096, they give 145999 / 365 = 399; without the last one the result would be 400, a year
    // outside the era.
    const unsigned annee_de_l_ere = (jour_de_l_ere - jour_de_l_ere / 1460 + jour_de_l_ere / 36524 - jour_de_l_ere / 146096) / 365;
    const unsigned jour_de_l_annee = jour_de_l_ere - (365 * annee_de_l_ere + annee_de_l_ere / 4 - annee_de_l_ere / 100);
    const unsigned mp = (5 * jour_de_l_annee + 2) / 153;
    *jour = jour_de_l_annee - (153 * mp + 2) / 5 + 1;
    *mois = mp < 10 ? mp + 3 : mp - 9;
    *annee = int64_t(annee_de_l_ere) + ere * 400 + (*mois <= 2);
}

bool jours_du_mois_valides(int64_t annee, unsigned mois, unsigned jour)
{
    static const unsigned JOURS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    // The month's range is tested before it indexes JOURS. February gains a day in 2000 but not in
    // 1900.
    return mois >= 1 && mois <= 12 && jour >= 1 && jour <= JOURS[mois - 1] + (mois == 2 && bissextile);
}

// n digits at p, advanced past them.
bool chiffres(const char*& p, int n, unsigned* valeur)
{
    *valeur = 0;
    // Stops at the first character that is not a digit, the terminating null included, so a short
    // text is never read past its end.
    for (int k = 0; k < n; ++k, ++p) {
        if (*p < '0' || *p > '9')
            return false;
        *valeur = *valeur * 10 + unsigned(*p - '0');
    }
    return true;
}

}  // namespace

// Writes *microsecondes only on success; p must be null-terminated.
bool analyse_temps(const char* p, int64_t* microsecondes)
{
    unsigned annee, mois, jour, heure = 0, minute = 0, seconde = 0;
    int64_t fraction = 0;
    if (!chiffres(p, 4, &annee) || *p++ != '-' || !chiffres(p, 2, &mois) || *p++ != '-' || !chiffres(p, 2, &jour) ||
        !jours_du_mois_valides(annee, mois, jour))
        return false;
    int64_t decalage = 0;
    if (*p == 'T' || *p == ' ') {
        ++p;
        if (!chiffres(p, 2, &heure) || *p++ != ':' || !chiffres(p, 2, &minute) || heure > 23 || minute > 59)
            return false;
        if (*p == ':') {
            ++p;
            if (!chiffres(p, 2, &seconde) || seconde > 59)
                return false;
            if (*p == '.' || *p == ',') {
                ++p;
                // Each digit is worth a tenth of the one before, so ".5" gives 500000; a seventh
                // digit is refused, not rounded.
                int64_t unite = MICRO;
                int n = 0;
                for (; *p >= '0' && *p <= '9'; ++p, ++n) {
                    if (n == 6)
                        return false;
                    unite /= 10;
                    fraction += unite * (*p - '0');
                }
                if (!n)
                    return false;
            }
        }
        if (*p == 'Z') {
            ++p;
        } else if (*p == '+' || *p == '-') {
            const int signe = *p++ == '-' ? -1 : 1;
            unsigned heures, minutes = 0;
            if (!chiffres(p, 2, &heures))
                return false;
            if (*p == ':')
                ++p;
            if (*p && !chiffres(p, 2, &minutes))
                return false;
            if (heures > 23 || minutes > 59)
                return false;
            // The conversion to a signed type comes before the sign is applied: -05:30 gives
            // -19800 seconds.
            decalage = signe * int64_t(heures * 60 + minutes) * 60;
        }
    }
    if (*p)
        return false;
    // Local time minus offset is UTC: 12:00+02:00 becomes 10:00Z.
    const int64_t secondes = jours_depuis_1970(annee, mois, jour) * 86400 + heure * 3600 + minute * 60 + seconde - decalage;
    *microsecondes = secondes * MICRO + fraction;
    return true;
}

std::string ecrit_temps(int64_t microsecondes)
{
    int64_t secondes = microsecondes / MICRO, fraction = microsecondes % MICRO;
    // Before 1970 the remainders are negative; borrowing one second, then one day, makes them
    // positive. -500000 becomes second -1 and fraction 500000, written 1969-12-31T23:59:59.5Z.
    if (fraction < 0) {
        fraction += MICRO;
        --secondes;
    }
    int64_t jours = secondes / 86400, dans_le_jour = secondes % 86400;
    if (dans_le_jour < 0) {
        dans_le_jour += 86400;
        --jours;
    }
    int64_t annee;
    unsigned mois, jour;
    date_civile(jours, &annee, &mois, &jour);
    char texte[64];
    int n = sprintf_verifie(texte, sizeof texte, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", (long long)annee, mois, jour,
                          (long long)(dans_le_jour / 3600), (long long)(dans_le_jour / 60 % 60),
                          (long long)(dans_le_jour % 60));
    if (fraction) {
        n += sprintf_verifie(texte + n, sizeof texte - size_t(n), ".%06lld", (long long)fraction);
        // The fraction is not 0, so a nonzero digit stops this loop before the point.
        while (texte[n - 1] == '0')
            --n;
    }
    return std::string(texte, size_t(n)) + "Z";
}
