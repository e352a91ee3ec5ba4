// Checked library calls: each answers like the call it wraps, or ends the
// program with its translated fatal-error message and status 7.
#ifndef ZIROZEV_CHECKED_CALLS_H
#define ZIROZEV_CHECKED_CALLS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int STATUT_ERREUR_FATALE = 7;

int fprintf_verifie(FILE* flux, const char* format, ...) __attribute__((format(printf, 2, 3)));
int printf_verifie(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Bounded: a result longer than the buffer is cut to fit.
int sprintf_verifie(char* tampon, size_t taille, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void* malloc_verifie(int32_t taille);
// The fatal end of a failed allocation, also for allocations of the
// standard library and Qt (std::bad_alloc). Like every fatal end, it needs
// no memory: when the message cannot be translated for want of it, its
// source text is written.
[[noreturn]] void erreur_malloc();
// Writes bytes to standard output unformatted; a failed write is fatal like
// a failed printf of that format.
void ecrit_verifie(const char* octets, size_t longueur, const char* format);
// The fatal end of a failed print to standard output of that format, for
// rows written without printf.
[[noreturn]] void erreur_printf(const char* format);
// Flushes standard output; a failed write of buffered rows, or any earlier
// failed write to standard output, is fatal like a failed printf.
void fflush_verifie();

#endif
