// Helpers shared by the tests: temporary files and runs of the program.
#ifndef ZIROZEV_TEST_SUPPORT_H
#define ZIROZEV_TEST_SUPPORT_H

#include <string>
#include <vector>

// The environment of a run against the test catalogues, and the banner
// written when no catalogue serves the locale.
extern const std::string INSTALLATION;
extern const std::string BANDEAU;

#ifdef DEFAILLANCES
// The environment that preloads the fault library (tests/defaillances.cpp),
// for the test programs that have its path: in a sanitized build it comes
// before the sanitizer runtime, and a fatal end leaves its memory to the end
// of the process, as documented.
inline std::vector<std::string> defaillances_prechargees()
{
#ifdef ZIROZEV_SANITIZE
    return {"LD_PRELOAD=" DEFAILLANCES, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
#else
    return {"LD_PRELOAD=" DEFAILLANCES};
#endif
}
#endif

// The text given, fois times over.
std::string repete(const std::string& texte, int fois);

// A file holding the bytes given, removed when the test program ends.
std::string fichier_temporaire(const std::string& contenu);
// An empty directory, removed when the test program ends.
std::string repertoire_temporaire();

// A copy of a file or of a directory tree in the scratch directory, which
// every user can reach (made once per path, by the test process).
std::string copie_accessible(const std::string& chemin);

struct ResultatProgramme {
    std::string sortie;   // standard output
    std::string erreurs;  // standard error
    int statut;           // exit status, or 128 + signal
};

// How a run is set up, beside its arguments and environment.
struct Conditions {
    // Standard input reads /dev/null, or the path given; "-" closes it.
    std::string entree_vers;
    // Standard output and standard error go to files that the result
    // holds, or to the path given (such as /dev/full); "-" closes them.
    std::string sortie_vers;
    std::string erreurs_vers;
    // Run by root: run as user nobody, for whom file permissions hold; the
    // program and what it reads must then be where nobody can reach them.
    bool sans_privileges = false;
    // Resource limits of the run, when not 0.
    unsigned long limite_descripteurs = 0;
    unsigned long limite_memoire = 0;  // address space, in bytes
    // A run that takes longer is ended by SIGALRM.
    unsigned delai_secondes = 60;
};

// Runs a program with exactly the environment given and only the standard
// descriptors open. May be called from several threads at once.
ResultatProgramme lance_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environnement,
                                  const Conditions& conditions = Conditions());

// A run of a program: its environment, its conditions and, once run, its
// result.
struct Lancement {
    std::vector<std::string> environnement;
    Conditions conditions;
    ResultatProgramme resultat;
};

// Runs every one of the program with the same arguments, four at a time.
void lance_tous(const std::string& programme, const std::vector<std::string>& arguments,
                std::vector<Lancement>* lancements);

// The allocations that the fault library (tests/defaillances.cpp, which
// environnement preloads) counts in one run.
long allocations_d_une_execution(const std::string& programme, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environnement);
// Runs of the program with its n-th allocation failing once
// (DEFAILLANCE_ALLOCATION=n), for n from 1 to one past allocations, every
// pas-th n; each run is ended by SIGALRM after delai seconds, so that a
// hang is a status of 142 instead of a hung suite.
std::vector<Lancement> lance_par_allocation(const std::string& programme, const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& environnement, long allocations,
                                            long pas, unsigned delai);

// Walks lance_par_allocation over every thread's allocations, then over
// those of the threads that main started alone (DEFAILLANCE_HORS_PRINCIPAL),
// each walk of about essais runs with a 20 s alarm: every run must end as
// reference did (status 0), with status 7 after a beginning of reference's
// output and memoire at the end of standard error, or with status 2 and the
// scanner's own memory message. A test failure names the first ten others.
void verifie_allocations_refusees(const std::string& programme, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environnement, const ResultatProgramme& reference,
                                  const std::string& memoire, long essais);

// Runs with the n-th thread creation refused by the system
// (DEFAILLANCE_THREAD), once or from then on, for n from 1 to creations,
// each with a 20 s alarm: every run must give the bytes and the status of
// seul, a run of one thread.
void verifie_threads_refuses(const std::string& programme, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environnement, const ResultatProgramme& seul,
                             int creations);

// Runs zirozev (or zirozev-compare) as lance_programme does, twice: with
// every report file parsed in the calling thread (ZIROZEV_THREADS=1), then
// with worker threads. The two runs must write the same bytes and end with
// the same status (a test failure otherwise); the second run is answered.
ResultatProgramme lance_dans_les_deux_modes(const std::string& programme, const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& environnement,
                                            const Conditions& conditions = Conditions());

#endif
