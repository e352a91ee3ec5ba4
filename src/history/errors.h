// The errors of zirozev-history, thrown up to main, which writes their
// message and ends with their status.
#ifndef ZIROZEV_HISTORY_ERRORS_H
#define ZIROZEV_HISTORY_ERRORS_H

#include <string>
#include <vector>

// The statuses that zirozev-history shares with zirozev-compare (3, a gate
// that failed, is compare/report.h's STATUT_REGRESSION; 7, a failed write or
// allocation, the core's STATUT_ERREUR_FATALE), and its own 5.
constexpr int STATUT_USAGE = 1;
constexpr int STATUT_INCOMPLET = 4;
constexpr int STATUT_PAS_UN_MAGASIN = 5;

// The source text of the message (translated as it is written), whose %1,
// %2... stand for the arguments, and the exit status.
struct S_ERREUR_HISTOIRE {
    int statut;
    const char* message;
    std::vector<std::string> arguments;
};

[[noreturn]] inline void echoue(int statut, const char* message, std::vector<std::string> arguments = {})
{
    throw S_ERREUR_HISTOIRE{statut, message, std::move(arguments)};
}

#endif
