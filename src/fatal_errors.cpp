/*
 * Rethrows the exception being handled to sort it by type, so it must be called from inside a
 * catch block: with none active, the bare throw ends the program.
 */
#include "fatal_errors.h"

#include "checked_calls.h"
#include "exit_statuses.h"
#include "scanner.h"

#include <cstdio>
#include <new>

int ecrit_erreur_de_fin()
{
    try {
        throw;
    } catch (const S_ERREUR_LECTURE& erreur) {
        std::fprintf(stderr, "%s\n", erreur.message);
        return STATUT_ERREUR_SCANNER;
    } catch (const S_ERREUR_FATALE& erreur) {
        ecrit_erreur_fatale(erreur);
    } catch (const std::bad_alloc&) {
        ecrit_erreur_fatale(S_ERREUR_FATALE{MESSAGE_MALLOC, nullptr, nullptr});
    }
    return STATUT_ERREUR_FATALE;
}
