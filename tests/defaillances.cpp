// Failures on demand, for a program run with this library in LD_PRELOAD.
// Everything is counted from the moment main is entered until it returns
// (or the program exits), in every thread; the counts of a run go to a file.
//
//   DEFAILLANCE_ALLOCATION=n   the n-th allocation (malloc, calloc, realloc,
//                              strdup, strndup, operator new) fails; "n+":
//                              it and every later one fail
//   DEFAILLANCE_GRANDES=n      every allocation of n bytes or more fails, as
//                              under a tight address-space limit
//   DEFAILLANCE_HORS_PRINCIPAL=1  DEFAILLANCE_ALLOCATION counts, and fails,
//                              only the allocations of the threads that main
//                              started, not those of the main thread
//   DEFAILLANCE_THREAD=n       the n-th thread creation (pthread_create)
//                              fails with EAGAIN, as under a limit on the
//                              processes of the user; "n+": from then on
//   DEFAILLANCE_FORMATAGE=n    the n-th vsnprintf fails with EOVERFLOW;
//                              "n+": from then on
//   DEFAILLANCE_SORTIE=n       the n-th write to standard output (write(2) on
//                              descriptor 1, or a stdio output call on stdout)
//                              fails with ENOSPC; "n+": from then on
//   DEFAILLANCE_ERREURS=n      the same for standard error
//   DEFAILLANCE_TAMPON_SORTIE=n  standard output gets a buffer of n bytes as
//                              main is entered, as on a device of n-byte
//                              blocks
//   DEFAILLANCE_EINTR=path     the first read of the file opened under that
//                              name fails once with EINTR
//   DEFAILLANCE_EIO=path:n     the file opened under that name reads as a
//                              disk with a bad block at byte n: a read or
//                              pread that reaches it stops short before it,
//                              one that starts there or past it fails with EIO
//   DEFAILLANCE_COMPTES=path   at the end, "allocations writes-to-stdout
//                              writes-to-stderr" is written to that file
//
// A failed stdio call sets the stream's error indicator, as a failed write
// of stdio itself does. Calls made by the wrapped functions themselves (the
// malloc behind strdup, say) are not counted again.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace {

// Set when a wrapped function is running in this thread.
__thread int imbrication __attribute__((tls_model("initial-exec")));

struct Imbrique {
    Imbrique() { ++imbrication; }
    ~Imbrique() { --imbrication; }
};

// One kind of counted call and its failure rule.
struct Compteur {
    std::atomic<long> appels{0};
    long cible = 0;  // 0: never fails
    bool toujours = false;

    bool echoue();
};

std::atomic<bool> arme{false};
Compteur allocations, formatages, sorties, erreurs, threads;
size_t seuil_grandes = 0;  // 0: no size fails
bool hors_principal = false;
__thread bool principal __attribute__((tls_model("initial-exec")));
int descripteur_eintr = -1;
// The file with a bad block, while it is open: workers open files at once.
std::atomic<int> descripteur_eio{-1};
std::atomic<off_t> octet_eio{0};
std::atomic<bool> eintr_fait{false};

bool Compteur::echoue()
{
    if (!arme.load(std::memory_order_relaxed) || imbrication)
        return false;
    const long n = ++appels;
    return cible && (n == cible || (toujours && n > cible));
}

// Whether this allocation is one that fails; every allocation is counted
// (outside the main thread only, under DEFAILLANCE_HORS_PRINCIPAL).
bool allocation_echoue(size_t taille)
{
    const bool compte = !(hors_principal && principal) && allocations.echoue();
    return compte || (seuil_grandes && taille >= seuil_grandes && arme.load(std::memory_order_relaxed) &&
                      !imbrication);
}

void lit_regle(const char* variable, Compteur* compteur)
{
    const char* valeur = std::getenv(variable);
    if (!valeur || !*valeur)
        return;
    char* fin;
    compteur->cible = std::strtol(valeur, &fin, 10);
    compteur->toujours = *fin == '+';
}

// Allocations made while dlsym itself looks a symbol up, in the thread
// that calls it: other threads allocate as usual meanwhile.
alignas(16) char reserve[8192];
std::atomic<size_t> reserve_utilisee{0};
__thread bool resolution_en_cours __attribute__((tls_model("initial-exec")));

void* depuis_reserve(size_t taille)
{
    taille = (taille + 15) & ~size_t(15);
    const size_t debut = reserve_utilisee.fetch_add(taille);
    if (debut + taille > sizeof reserve)
        return nullptr;
    return reserve + debut;
}

template <typename Fonction>
Fonction* suivante(Fonction** cache, const char* nom)
{
    if (!*cache) {
        resolution_en_cours = true;
        *cache = reinterpret_cast<Fonction*>(dlsym(RTLD_NEXT, nom));
        resolution_en_cours = false;
    }
    return *cache;
}

// The next definition of the function nom, of the signature given.
#define SUIVANTE(nom, signature)                \
    using Signature_##nom = signature;          \
    static Signature_##nom* cache_##nom;        \
    Signature_##nom* const reelle = suivante(&cache_##nom, #nom)

void marque_erreur(FILE* flux)
{
    flux->_flags |= _IO_ERR_SEEN;
    errno = ENOSPC;
}

// Whether this output call on the stream is the one that fails.
bool ecriture_echoue(FILE* flux)
{
    if (flux == stdout && sorties.echoue()) {
        marque_erreur(flux);
        return true;
    }
    if (flux == stderr && erreurs.echoue()) {
        marque_erreur(flux);
        return true;
    }
    return false;
}

// fwrite and fwrite_unlocked, with the rule of the stream written to.
size_t ecrit_bloc(size_t (*reelle)(const void*, size_t, size_t, FILE*), const void* octets, size_t taille,
                  size_t nombre, FILE* flux)
{
    if (ecriture_echoue(flux))
        return 0;
    Imbrique dedans;
    return reelle(octets, taille, nombre, flux);
}

bool lecture_interrompue(int descripteur)
{
    if (descripteur < 0 || descripteur != descripteur_eintr || eintr_fait.exchange(true))
        return false;
    errno = EINTR;
    return true;
}

// The same for a stream, whose error indicator is then set.
bool lecture_interrompue(FILE* flux)
{
    if (!lecture_interrompue(fileno(flux)))
        return false;
    flux->_flags |= _IO_ERR_SEEN;
    return true;
}

// The bytes that a read of taille bytes from octet may get before the bad
// block; -1 with errno set when it starts there or past it.
ssize_t avant_le_bloc_defectueux(int descripteur, off_t octet, size_t taille)
{
    const off_t defectueux = octet_eio.load();
    if (descripteur < 0 || descripteur != descripteur_eio.load() || octet + off_t(taille) <= defectueux)
        return ssize_t(taille);
    if (octet >= defectueux) {
        errno = EIO;
        return -1;
    }
    return ssize_t(defectueux - octet);
}

void note_ouverture(const char* chemin, int descripteur)
{
    const char* cible = std::getenv("DEFAILLANCE_EINTR");
    if (descripteur >= 0 && cible && chemin && !std::strcmp(chemin, cible) && descripteur_eintr < 0)
        descripteur_eintr = descripteur;
    const char* defectueux = std::getenv("DEFAILLANCE_EIO");
    const char* deux_points = defectueux ? std::strrchr(defectueux, ':') : nullptr;
    if (descripteur < 0 || !deux_points)
        return;
    if (chemin && std::strlen(chemin) == size_t(deux_points - defectueux) &&
        !std::strncmp(chemin, defectueux, size_t(deux_points - defectueux))) {
        octet_eio = off_t(std::strtoll(deux_points + 1, nullptr, 10));
        descripteur_eio = descripteur;
    } else if (descripteur == descripteur_eio.load()) {
        // Closed, its descriptor now another file's.
        descripteur_eio = -1;
    }
}

void ecrit_comptes()
{
    const char* chemin = std::getenv("DEFAILLANCE_COMPTES");
    if (!chemin)
        return;
    char ligne[96];
    const int longueur = std::snprintf(ligne, sizeof ligne, "%ld %ld %ld\n", allocations.appels.load(),
                                       sorties.appels.load(), erreurs.appels.load());
    const int fichier = open(chemin, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fichier >= 0) {
        if (::write(fichier, ligne, size_t(longueur)) < 0) {
        }
        close(fichier);
    }
}

using Main = int (*)(int, char**, char**);
Main main_reel;

int main_compte(int argc, char** argv, char** envp)
{
    lit_regle("DEFAILLANCE_ALLOCATION", &allocations);
    lit_regle("DEFAILLANCE_FORMATAGE", &formatages);
    lit_regle("DEFAILLANCE_SORTIE", &sorties);
    lit_regle("DEFAILLANCE_ERREURS", &erreurs);
    lit_regle("DEFAILLANCE_THREAD", &threads);
    hors_principal = std::getenv("DEFAILLANCE_HORS_PRINCIPAL") != nullptr;
    principal = true;
    if (const char* seuil = std::getenv("DEFAILLANCE_GRANDES"))
        seuil_grandes = std::strtoul(seuil, nullptr, 10);
    if (const char* tampon = std::getenv("DEFAILLANCE_TAMPON_SORTIE")) {
        // Kept until the process ends, as the stream needs it.
        const size_t taille = std::strtoul(tampon, nullptr, 10);
        std::setvbuf(stdout, static_cast<char*>(std::malloc(taille)), _IOFBF, taille);
    }
    std::atexit(ecrit_comptes);
    arme = true;
    const int statut = main_reel(argc, argv, envp);
    arme = false;
    return statut;
}

}  // namespace

extern "C" {

int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtld_fini)(),
                      void* stack_end)
{
    using Demarrage = int(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
    SUIVANTE(__libc_start_main, Demarrage);
    main_reel = main;
    return reelle(main_compte, argc, argv, init, fini, rtld_fini, stack_end);
}

// Allocations.

void* malloc(size_t taille)
{
    if (resolution_en_cours)
        return depuis_reserve(taille);
    SUIVANTE(malloc, void*(size_t));
    if (allocation_echoue(taille)) {
        errno = ENOMEM;
        return nullptr;
    }
    Imbrique dedans;
    return reelle(taille);
}

void* calloc(size_t nombre, size_t taille)
{
    if (resolution_en_cours) {
        void* bloc = depuis_reserve(nombre * taille);
        if (bloc)
            std::memset(bloc, 0, nombre * taille);
        return bloc;
    }
    SUIVANTE(calloc, void*(size_t, size_t));
    if (allocation_echoue(nombre * taille)) {
        errno = ENOMEM;
        return nullptr;
    }
    Imbrique dedans;
    return reelle(nombre, taille);
}

void free(void* bloc)
{
    // dlsym frees its own messages: those are left alone while it runs.
    if (resolution_en_cours ||
        (bloc >= static_cast<void*>(reserve) && bloc < static_cast<void*>(reserve + sizeof reserve)))
        return;
    SUIVANTE(free, void(void*));
    reelle(bloc);
}

void* realloc(void* bloc, size_t taille)
{
    SUIVANTE(realloc, void*(void*, size_t));
    if (allocation_echoue(taille)) {
        errno = ENOMEM;
        return nullptr;
    }
    Imbrique dedans;
    return reelle(bloc, taille);
}

char* strdup(const char* texte)
{
    SUIVANTE(strdup, char*(const char*));
    if (allocation_echoue(std::strlen(texte) + 1)) {
        errno = ENOMEM;
        return nullptr;
    }
    Imbrique dedans;
    return reelle(texte);
}

char* strndup(const char* texte, size_t longueur)
{
    SUIVANTE(strndup, char*(const char*, size_t));
    if (allocation_echoue(strnlen(texte, longueur) + 1)) {
        errno = ENOMEM;
        return nullptr;
    }
    Imbrique dedans;
    return reelle(texte, longueur);
}

// Threads.

int pthread_create(pthread_t* thread, const pthread_attr_t* attributs, void* (*debut)(void*), void* argument)
{
    SUIVANTE(pthread_create, int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*));
    if (threads.echoue())
        return EAGAIN;
    return reelle(thread, attributs, debut, argument);
}

}  // extern "C"

// operator new calls malloc in libstdc++, but not under AddressSanitizer,
// which has its own: both count here, once.
void* operator new(size_t taille)
{
    SUIVANTE(_Znwm, void*(size_t));
    if (allocation_echoue(taille))
        throw std::bad_alloc();
    Imbrique dedans;
    return reelle(taille);
}

void* operator new[](size_t taille)
{
    SUIVANTE(_Znam, void*(size_t));
    if (allocation_echoue(taille))
        throw std::bad_alloc();
    Imbrique dedans;
    return reelle(taille);
}

void* operator new(size_t taille, const std::nothrow_t& sans_exception) noexcept
{
    SUIVANTE(_ZnwmRKSt9nothrow_t, void*(size_t, const std::nothrow_t&));
    if (allocation_echoue(taille))
        return nullptr;
    Imbrique dedans;
    return reelle(taille, sans_exception);
}

void* operator new[](size_t taille, const std::nothrow_t& sans_exception) noexcept
{
    SUIVANTE(_ZnamRKSt9nothrow_t, void*(size_t, const std::nothrow_t&));
    if (allocation_echoue(taille))
        return nullptr;
    Imbrique dedans;
    return reelle(taille, sans_exception);
}

// Qt's start-up is not counted: a QObject whose construction runs out of
// memory crashes Qt as it unwinds (the base of the program's event
// dispatcher), and an allocation that fails in the setlocale call of the
// application object's constructor leaves glibc unable to load the locale
// afterwards, so that texts are converted to ASCII.
extern "C" void _ZN16QCoreApplicationC1ERiPPci(void* application, int& argc, char** argv, int drapeaux)
{
    SUIVANTE(_ZN16QCoreApplicationC1ERiPPci, void(void*, int&, char**, int));
    Imbrique dedans;
    reelle(application, argc, argv, drapeaux);
}

extern "C" void _ZN24QAbstractEventDispatcherC2EP7QObject(void* repartiteur, void* parent)
{
    SUIVANTE(_ZN24QAbstractEventDispatcherC2EP7QObject, void(void*, void*));
    Imbrique dedans;
    reelle(repartiteur, parent);
}

extern "C" {

int vsnprintf(char* tampon, size_t taille, const char* format, va_list valeurs)
{
    SUIVANTE(vsnprintf, int(char*, size_t, const char*, va_list));
    if (formatages.echoue()) {
        errno = EOVERFLOW;
        return -1;
    }
    Imbrique dedans;
    return reelle(tampon, taille, format, valeurs);
}

// The checked variants that _FORTIFY_SOURCE makes the program call.
int __vsnprintf_chk(char* tampon, size_t taille, int, size_t, const char* format, va_list valeurs)
{
    return vsnprintf(tampon, taille, format, valeurs);
}

// Writes to standard output and standard error.

ssize_t write(int descripteur, const void* octets, size_t taille)
{
    SUIVANTE(write, ssize_t(int, const void*, size_t));
    if ((descripteur == 1 && sorties.echoue()) || (descripteur == 2 && erreurs.echoue())) {
        errno = ENOSPC;
        return -1;
    }
    Imbrique dedans;
    return reelle(descripteur, octets, taille);
}

size_t fwrite(const void* octets, size_t taille, size_t nombre, FILE* flux)
{
    SUIVANTE(fwrite, size_t(const void*, size_t, size_t, FILE*));
    return ecrit_bloc(reelle, octets, taille, nombre, flux);
}

size_t fwrite_unlocked(const void* octets, size_t taille, size_t nombre, FILE* flux)
{
    SUIVANTE(fwrite_unlocked, size_t(const void*, size_t, size_t, FILE*));
    return ecrit_bloc(reelle, octets, taille, nombre, flux);
}

int fputs(const char* texte, FILE* flux)
{
    SUIVANTE(fputs, int(const char*, FILE*));
    if (ecriture_echoue(flux))
        return EOF;
    Imbrique dedans;
    return reelle(texte, flux);
}

int fputc(int octet, FILE* flux)
{
    SUIVANTE(fputc, int(int, FILE*));
    if (ecriture_echoue(flux))
        return EOF;
    Imbrique dedans;
    return reelle(octet, flux);
}

int putc(int octet, FILE* flux)
{
    return fputc(octet, flux);
}

int putchar(int octet)
{
    return fputc(octet, stdout);
}

int puts(const char* texte)
{
    SUIVANTE(puts, int(const char*));
    if (ecriture_echoue(stdout))
        return EOF;
    Imbrique dedans;
    return reelle(texte);
}

int vfprintf(FILE* flux, const char* format, va_list valeurs)
{
    SUIVANTE(vfprintf, int(FILE*, const char*, va_list));
    if (ecriture_echoue(flux))
        return -1;
    Imbrique dedans;
    return reelle(flux, format, valeurs);
}

int vprintf(const char* format, va_list valeurs)
{
    return vfprintf(stdout, format, valeurs);
}

int fprintf(FILE* flux, const char* format, ...)
{
    va_list valeurs;
    va_start(valeurs, format);
    const int ecrits = vfprintf(flux, format, valeurs);
    va_end(valeurs);
    return ecrits;
}

int printf(const char* format, ...)
{
    va_list valeurs;
    va_start(valeurs, format);
    const int ecrits = vfprintf(stdout, format, valeurs);
    va_end(valeurs);
    return ecrits;
}

int __vfprintf_chk(FILE* flux, int, const char* format, va_list valeurs)
{
    return vfprintf(flux, format, valeurs);
}

int __vprintf_chk(int, const char* format, va_list valeurs)
{
    return vfprintf(stdout, format, valeurs);
}

int __fprintf_chk(FILE* flux, int, const char* format, ...)
{
    va_list valeurs;
    va_start(valeurs, format);
    const int ecrits = vfprintf(flux, format, valeurs);
    va_end(valeurs);
    return ecrits;
}

int __printf_chk(int, const char* format, ...)
{
    va_list valeurs;
    va_start(valeurs, format);
    const int ecrits = vfprintf(stdout, format, valeurs);
    va_end(valeurs);
    return ecrits;
}

int fflush(FILE* flux)
{
    SUIVANTE(fflush, int(FILE*));
    if (flux && ecriture_echoue(flux))
        return EOF;
    Imbrique dedans;
    return reelle(flux);
}

// Opens and reads, for the interrupted read.

FILE* fopen(const char* chemin, const char* mode)
{
    SUIVANTE(fopen, FILE*(const char*, const char*));
    FILE* flux = reelle(chemin, mode);
    if (flux)
        note_ouverture(chemin, fileno(flux));
    return flux;
}

FILE* fopen64(const char* chemin, const char* mode)
{
    return fopen(chemin, mode);
}

int open(const char* chemin, int drapeaux, ...)
{
    SUIVANTE(open, int(const char*, int, ...));
    va_list valeurs;
    va_start(valeurs, drapeaux);
    const mode_t mode = (drapeaux & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(valeurs, int)) : 0;
    va_end(valeurs);
    const int descripteur = reelle(chemin, drapeaux, mode);
    note_ouverture(chemin, descripteur);
    return descripteur;
}

int open64(const char* chemin, int drapeaux, ...)
{
    va_list valeurs;
    va_start(valeurs, drapeaux);
    const mode_t mode = (drapeaux & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(valeurs, int)) : 0;
    va_end(valeurs);
    return open(chemin, drapeaux, mode);
}

ssize_t read(int descripteur, void* octets, size_t taille)
{
    SUIVANTE(read, ssize_t(int, void*, size_t));
    if (lecture_interrompue(descripteur))
        return -1;
    if (descripteur >= 0 && descripteur == descripteur_eio.load()) {
        const ssize_t permis = avant_le_bloc_defectueux(descripteur, lseek(descripteur, 0, SEEK_CUR), taille);
        if (permis < 0)
            return -1;
        taille = size_t(permis);
    }
    return reelle(descripteur, octets, taille);
}

ssize_t pread(int descripteur, void* octets, size_t taille, off_t octet)
{
    SUIVANTE(pread, ssize_t(int, void*, size_t, off_t));
    const ssize_t permis = avant_le_bloc_defectueux(descripteur, octet, taille);
    if (permis < 0)
        return -1;
    return reelle(descripteur, octets, size_t(permis), octet);
}

ssize_t pread64(int descripteur, void* octets, size_t taille, off_t octet)
{
    return pread(descripteur, octets, taille, octet);
}

size_t fread(void* octets, size_t taille, size_t nombre, FILE* flux)
{
    SUIVANTE(fread, size_t(void*, size_t, size_t, FILE*));
    if (lecture_interrompue(flux))
        return 0;
    return reelle(octets, taille, nombre, flux);
}

size_t fread_unlocked(void* octets, size_t taille, size_t nombre, FILE* flux)
{
    SUIVANTE(fread_unlocked, size_t(void*, size_t, size_t, FILE*));
    if (lecture_interrompue(flux))
        return 0;
    return reelle(octets, taille, nombre, flux);
}

char* fgets(char* ligne, int taille, FILE* flux)
{
    SUIVANTE(fgets, char*(char*, int, FILE*));
    if (lecture_interrompue(flux))
        return nullptr;
    return reelle(ligne, taille, flux);
}

char* fgets_unlocked(char* ligne, int taille, FILE* flux)
{
    SUIVANTE(fgets_unlocked, char*(char*, int, FILE*));
    if (lecture_interrompue(flux))
        return nullptr;
    return reelle(ligne, taille, flux);
}

}  // extern "C"
