// Checked library calls: each answers like the call it wraps, or throws the
// failure up to main, which writes its translated fatal-error message and
// ends with STATUT_ERREUR_FATALE (exit_statuses.h).
#ifndef ZIROZEV_CHECKED_CALLS_H
#define ZIROZEV_CHECKED_CALLS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A checked call that failed: the source text of its fatal message, the
// comment of its translation lookup and the format that replaces %1 (null:
// none).
struct S_ERREUR_FATALE {
    const char* message;
    const char* commentaire;
    const char* format;
};
// The source text of the message of a failed allocation.
extern const char* const MESSAGE_MALLOC;
// Writes the failure's translated message, unchecked, on standard error. It
// needs no memory: when the message cannot be translated for want of it,
// its source text is written.
void ecrit_erreur_fatale(const S_ERREUR_FATALE& erreur);

int fprintf_verifie(FILE* flux, const char* format, ...) __attribute__((format(printf, 2, 3)));
int printf_verifie(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Bounded: a result longer than the buffer is cut to fit.
int sprintf_verifie(char* tampon, size_t taille, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void* malloc_verifie(int32_t taille);
// Throws the failure of an allocation.
[[noreturn]] void erreur_malloc();
// Writes bytes to standard output unformatted; a failed write is fatal like
// a failed printf of that format.
void ecrit_verifie(const char* octets, size_t longueur, const char* format);
// Throws the failure of a print to standard output of that format, for rows
// written without printf.
[[noreturn]] void erreur_printf(const char* format);
// Flushes standard output; a failed write of buffered rows, or any earlier
// failed write to standard output, is fatal like a failed printf.
void fflush_verifie();

#endif
