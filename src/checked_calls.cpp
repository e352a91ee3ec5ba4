#include "checked_calls.h"

#include "catalogues.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void erreur_fatale(const char* message, const char* commentaire = nullptr,
                                const char* format = nullptr)
{
    QString texte = QCoreApplication::translate("Fatal error", message, commentaire);
    if (format)
        texte.replace(QLatin1String("%1"), QString::fromLocal8Bit(format));
    ecrit_chaine(texte, stderr);
    // exit, not _exit: rows already buffered for standard output go out first.
    std::exit(STATUT_ERREUR_FATALE);
}

const char* const MESSAGE_PRINTF = QT_TRANSLATE_NOOP(
    "Fatal error", "FATAL ERROR on printf (%1),\n Please contact your administrative.\n");
const char* const COMMENTAIRE_PRINTF = "%1 : the printf format";

}  // namespace

int fprintf_verifie(FILE* flux, const char* format, ...)
{
    va_list valeurs;
    va_start(valeurs, format);
    const int ecrits = std::vfprintf(flux, format, valeurs);
    va_end(valeurs);
    if (ecrits == -1)
        erreur_fatale("FATAL ERROR on fprintf,\n Please contact your administrative.\n");
    return ecrits;
}

int printf_verifie(const char* format, ...)
{
    va_list valeurs;
    va_start(valeurs, format);
    const int ecrits = std::vprintf(format, valeurs);
    va_end(valeurs);
    if (ecrits == -1)
        erreur_fatale(MESSAGE_PRINTF, COMMENTAIRE_PRINTF, format);
    return ecrits;
}

int sprintf_verifie(char* tampon, size_t taille, const char* format, ...)
{
    va_list valeurs;
    va_start(valeurs, format);
    const int ecrits = std::vsnprintf(tampon, taille, format, valeurs);
    va_end(valeurs);
    if (ecrits == -1)
        erreur_fatale("FATAL ERROR on sprintf (%1),\n Please contact your administrative.\n",
                      "%1 : the sprintf format", format);
    // What the buffer really holds when the result was cut.
    return taille && size_t(ecrits) >= taille ? int(taille - 1) : ecrits;
}

void erreur_malloc()
{
    erreur_fatale("FATAL ERROR on malloc,\n Please contact your administrative.\n");
}

void* malloc_verifie(int32_t taille)
{
    void* bloc = std::malloc(size_t(taille));
    if (!bloc)
        erreur_malloc();
    return bloc;
}

char* strdup_verifie(const char* texte)
{
    if (!texte)
        return nullptr;
    char* copie = strdup(texte);
    if (!copie)
        erreur_fatale("FATAL ERROR on strdup,\n Please contact your administrative.\n");
    return copie;
}

void erreur_printf(const char* format)
{
    erreur_fatale(MESSAGE_PRINTF, COMMENTAIRE_PRINTF, format);
}

void fflush_verifie()
{
    if (std::fflush(stdout) == EOF)
        erreur_fatale(MESSAGE_PRINTF, COMMENTAIRE_PRINTF, "");
}
