#include "checked_calls.h"

#include "catalogues.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// Unchecked, like every write of a fatal message; an interrupted write goes
// on.
void ecrit_erreurs(const char* octets, size_t longueur)
{
    while (longueur > 0) {
        const ssize_t ecrits = write(STDERR_FILENO, octets, longueur);
        if (ecrits < 0 && errno == EINTR)
            continue;
        if (ecrits <= 0)
            return;
        octets += ecrits;
        longueur -= size_t(ecrits);
    }
}

// The message as written in the source, %1 replaced by the format, piece by
// piece: for when translating or converting the message needs memory that
// is not there.
void ecrit_message_source(const char* message, const char* format)
{
    const char* const marque = format ? std::strstr(message, "%1") : nullptr;
    if (!marque) {
        ecrit_erreurs(message, std::strlen(message));
        return;
    }
    ecrit_erreurs(message, size_t(marque - message));
    ecrit_erreurs(format, std::strlen(format));
    ecrit_erreurs(marque + 2, std::strlen(marque + 2));
}

// The translated message in the local encoding, %1 replaced by the format;
// throws std::bad_alloc when memory is short for it.
QByteArray message_traduit(const char* message, const char* commentaire, const char* format)
{
    QString texte = QCoreApplication::translate("Fatal error", message, commentaire);
    if (format)
        texte.replace(QLatin1String("%1"), QString::fromLocal8Bit(format));
    return en_codage_local(texte);
}

[[noreturn]] void erreur_fatale(const char* message, const char* commentaire = nullptr,
                                const char* format = nullptr)
{
    throw S_ERREUR_FATALE{message, commentaire, format};
}

const char* const MESSAGE_PRINTF = QT_TRANSLATE_NOOP(
    "Fatal error", "FATAL ERROR on printf (%1),\n Please contact your administrative.\n");
const char* const COMMENTAIRE_PRINTF = "%1 : the printf format";

}  // namespace

const char* const MESSAGE_MALLOC = QT_TRANSLATE_NOOP(
    "Fatal error", "FATAL ERROR on malloc,\n Please contact your administrative.\n");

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
    erreur_fatale(MESSAGE_MALLOC);
}

void ecrit_erreur_fatale(const S_ERREUR_FATALE& erreur)
{
    // Until the application object is made there is no catalogue to
    // translate with, and Qt's state may be half built.
    if (!QCoreApplication::startingUp()) {
        try {
            const QByteArray octets = message_traduit(erreur.message, erreur.commentaire, erreur.format);
            ecrit_erreurs(octets.constData(), size_t(octets.size()));
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    ecrit_message_source(erreur.message, erreur.format);
}

void* malloc_verifie(int32_t taille)
{
    void* bloc = std::malloc(size_t(taille));
    if (!bloc)
        erreur_malloc();
    return bloc;
}

void ecrit_verifie(const char* octets, size_t longueur, const char* format)
{
    if (std::fwrite(octets, 1, longueur, stdout) != longueur)
        erreur_printf(format);
}

void erreur_printf(const char* format)
{
    erreur_fatale(MESSAGE_PRINTF, COMMENTAIRE_PRINTF, format);
}

void fflush_verifie()
{
    // The error indicator also tells of an earlier unchecked write that
    // failed, such as a line of the banner.
    if (std::fflush(stdout) == EOF || std::ferror(stdout))
        erreur_fatale(MESSAGE_PRINTF, COMMENTAIRE_PRINTF, "");
}
