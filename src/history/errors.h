// The errors of zirozev-history, thrown up to main, which writes their
// message and ends with their status.
#ifndef ZIROZEV_HISTORY_ERRORS_H
#define ZIROZEV_HISTORY_ERRORS_H

#include "exit_statuses.h"

#include <string>
#include <vector>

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
