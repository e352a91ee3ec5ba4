/*
 * Runs programs as child processes under chosen conditions, captures what they print and how they
 * end, and builds the shared checks of the tests on that. Scratch files and directories take
 * numbered names under one temporary root. lance_programme does the fork, the redirections, the
 * limits, the exec and the wait; lance_tous spreads a list of runs over four threads, each result
 * going into its own list element. The fault checks build such lists by adding a DEFAILLANCE_
 * variable to the environment, then judge the results against a reference run.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Everything the helpers create lives in one directory per test process,
// removed when that process ends. A death test's child exits through the same
// destructor, and must leave the directory to its parent.
struct RacineTemporaire {
    std::filesystem::path chemin;
    // A forked child inherits this value while its own getpid() differs, which is how the
    // destructor tells the two apart.
    pid_t createur = getpid();

    RacineTemporaire()
    {
        // mkdtemp writes the final name over the six X characters, so the string must be writable
        // and holds the real path afterwards.
        std::string modele = (std::filesystem::temp_directory_path() / "zirozev-test-XXXXXX").string();
        if (!mkdtemp(modele.data()))
            std::abort();
        // Open to every user, for the runs without privileges.
        std::filesystem::permissions(modele, std::filesystem::perms(0755));
        chemin = modele;
    }

    ~RacineTemporaire()
    {
        // With an error code, a failed removal is reported there and does not throw out of the
        // destructor.
        std::error_code ignore;
        if (getpid() == createur)
            std::filesystem::remove_all(chemin, ignore);
    }
};

const std::filesystem::path& racine_temporaire()
{
    // Built on first use, once even if several threads arrive together, and destroyed at normal
    // exit. A child that leaves through _exit or exec never runs the destructor.
    static const RacineTemporaire racine;
    return racine.chemin;
}

std::string nouveau_chemin()
{
    // Atomic because the threads of lance_tous ask for names at the same time. The first name is
    // "1"; nothing is created on disk here.
    static std::atomic<int> compteur{0};
    return (racine_temporaire() / std::to_string(++compteur)).string();
}

std::string lit_fichier(const std::string& chemin)
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

std::string lit_et_efface(const std::string& chemin)
{
    std::string contenu = lit_fichier(chemin);
    std::error_code ignore;
    std::filesystem::remove(chemin, ignore);
    return contenu;
}

// In the child: path onto descriptor, or the descriptor closed for "-".
void redirige(int descripteur, const std::string& chemin, int drapeaux)
{
    // Closing 0 here makes the next open take number 0. O_CLOEXEC below closes that stray
    // descriptor at exec, so the program still starts with 0 closed, while the copy made by dup2
    // does not carry the flag and survives.
    if (chemin == "-") {
        close(descripteur);
        return;
    }
    const int ouvert = open(chemin.c_str(), drapeaux | O_CLOEXEC, 0600);
    if (ouvert < 0 || dup2(ouvert, descripteur) < 0)
        _exit(125);
}

void limite(int ressource, unsigned long valeur)
{
    // A value of zero leaves the inherited limit alone. Otherwise the soft and hard limits are
    // both set, so an unprivileged program cannot raise its own again.
    const rlimit limites = {rlim_t(valeur), rlim_t(valeur)};
    if (valeur && setrlimit(ressource, &limites) != 0)
        _exit(125);
}

}  // namespace

const std::string INSTALLATION = "VORPEXDIR=" TEST_VORPEXDIR;
const std::string BANDEAU = "Vorpex-I-STARTEXEC, zirozev System Testing Load Report Generator " ZIROZEV_VERSION
                            "\nVorpex-I-COPYRIGHT, Copyright (C) 2026 The zirozev developers\n\n";

// Zero repetitions give an empty string. The count must not be negative, since reserve receives it
// as a size_t.
std::string repete(const std::string& texte, int fois)
{
    std::string resultat;
    resultat.reserve(texte.size() * size_t(fois));
    for (int i = 0; i < fois; ++i)
        resultat += texte;
    return resultat;
}

std::string fichier_temporaire(const std::string& contenu)
{
    const std::string chemin = nouveau_chemin();
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before the path is returned.
    std::ofstream(chemin, std::ios::binary) << contenu;
    return chemin;
}

std::string repertoire_temporaire()
{
    const std::string chemin = nouveau_chemin();
    std::filesystem::create_directory(chemin);
    return chemin;
}

std::string copie_accessible(const std::string& chemin)
{
    static std::mutex verrou;
    static std::map<std::string, std::string> copies;
    // Held during the copy itself: a second thread asking for the same path waits, then finds the
    // finished copy. An empty map entry means not copied yet.
    const std::lock_guard<std::mutex> garde(verrou);
    std::string& copie = copies[chemin];
    if (copie.empty()) {
        copie = repertoire_temporaire() + "/" + std::filesystem::path(chemin).filename().string();
        std::filesystem::copy(chemin, copie, std::filesystem::copy_options::recursive);
    }
    return copie;
}

// The environment given is the whole environment of the child; nothing is added from the parent's.
// Output sent to a place the caller names is not read back, and its field in the result stays
// empty.
ResultatProgramme lance_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environnement, const Conditions& conditions)
{
    const std::string chemin_sortie =
        conditions.sortie_vers.empty() ? nouveau_chemin() : conditions.sortie_vers;
    const std::string chemin_erreurs =
        conditions.erreurs_vers.empty() ? nouveau_chemin() : conditions.erreurs_vers;
    // Both pointer arrays are filled before the fork, because allocating in the child of a process
    // with several threads could block on a lock held by another thread. They point into the
    // caller's strings.
    std::vector<char*> argv{const_cast<char*>(programme.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environnement)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t enfant = fork();
    if (enfant == 0) {
        // Only what the child calls between fork and exec is safe there.
        redirige(0, conditions.entree_vers.empty() ? "/dev/null" : conditions.entree_vers, O_RDONLY);
        // A destination named by the caller is opened without O_CREAT or O_TRUNC, so it must
        // already exist and keeps its content.
        redirige(1, chemin_sortie, conditions.sortie_vers.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY);
        redirige(2, chemin_erreurs, conditions.erreurs_vers.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY);
        // Drops what the child inherited beyond the three standard descriptors, including files
        // that other threads had open at the fork.
        close_range(3, ~0U, 0);
        // Groups go first and the user last, since after setuid the process may no longer change
        // the others. The redirections come earlier because the capture files, made with mode
        // 0600, belong to the original user.
        if (conditions.sans_privileges && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        // A run that crashes leaves no core file behind.
        const rlimit sans_core = {0, 0};
        setrlimit(RLIMIT_CORE, &sans_core);
        limite(RLIMIT_NOFILE, conditions.limite_descripteurs);
        limite(RLIMIT_AS, conditions.limite_memoire);
        // A pending alarm survives exec.
        alarm(conditions.delai_secondes);
        // Returns only on failure, which then shows as status 127.
        execve(programme.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int etat = 0;
    // A signal can interrupt the wait before the child has ended; the call is then simply
    // repeated.
    while (waitpid(enfant, &etat, 0) < 0 && errno == EINTR) {
    }
    ResultatProgramme resultat;
    resultat.sortie = conditions.sortie_vers.empty() ? lit_et_efface(chemin_sortie) : "";
    resultat.erreurs = conditions.erreurs_vers.empty() ? lit_et_efface(chemin_erreurs) : "";
    // An exit with 7 gives 7; death by SIGSEGV, signal 11, gives 139, and by the alarm, signal 14,
    // gives 142.
    resultat.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
    return resultat;
}

void lance_tous(const std::string& programme, const std::vector<std::string>& arguments,
                std::vector<Lancement>* lancements)
{
    std::atomic<size_t> suivant{0};
    std::vector<std::thread> travailleurs;
    for (int i = 0; i < 4; ++i)
        travailleurs.emplace_back([&] {
            // The atomic increment hands out each index once. With 5 runs, indexes 0 to 4 are
            // executed and each thread stops on its first index of 5 or more. The vector must not
            // be resized meanwhile.
            for (size_t j; (j = suivant++) < lancements->size();) {
                Lancement& lancement = (*lancements)[j];
                lancement.resultat =
                    lance_programme(programme, arguments, lancement.environnement, lancement.conditions);
            }
        });
    for (std::thread& t : travailleurs)
        t.join();
}

long allocations_d_une_execution(const std::string& programme, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environnement)
{
    const std::string comptes = fichier_temporaire("");
    std::vector<std::string> avec_comptes = environnement;
    avec_comptes.push_back("DEFAILLANCE_COMPTES=" + comptes);
    lance_programme(programme, arguments, avec_comptes);
    // Stays 0 if the run wrote no number into the file; the run's own result is ignored.
    long allocations = 0;
    std::ifstream(comptes) >> allocations;
    return allocations;
}

std::vector<Lancement> lance_par_allocation(const std::string& programme, const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& environnement, long allocations,
                                            long pas, unsigned delai)
{
    std::vector<Lancement> lancements;
    // The last value may go one past the count: 10 allocations with a step of 5 give 1, 6 and 11.
    // A step of 0 is raised to 1, without which the loop would not end.
    for (long n = 1; n <= allocations + 1; n += std::max(1l, pas)) {
        Lancement lancement{environnement, {}, {}};
        // Added last, so that the checks can name the run in their messages with
        // environnement.back().
        lancement.environnement.push_back("DEFAILLANCE_ALLOCATION=" + std::to_string(n));
        lancement.conditions.delai_secondes = delai;
        lancements.push_back(lancement);
    }
    lance_tous(programme, arguments, &lancements);
    return lancements;
}

void verifie_allocations_refusees(const std::string& programme, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environnement, const ResultatProgramme& reference,
                                  const std::string& memoire, long essais)
{
    const auto finit_par = [](const std::string& texte, const std::string& fin) {
        return texte.size() >= fin.size() && texte.compare(texte.size() - fin.size(), fin.size(), fin) == 0;
    };
    for (const bool hors_principal : {false, true}) {
        std::vector<std::string> avec_regle = environnement;
        if (hors_principal)
            avec_regle.push_back("DEFAILLANCE_HORS_PRINCIPAL=1");
        const std::string quelles = hors_principal ? " outside the main thread" : "";
        const long allocations = allocations_d_une_execution(programme, arguments, avec_regle);
        // A failed assertion leaves this function at once, so the second pass is not run either.
        ASSERT_GT(allocations, 10) << "the library counted nothing" << quelles;
        int fautes = 0;
        // The step is the count divided by essais, which must not be zero: 1000 allocations and 40
        // trials give a step of 25, hence 41 runs.
        for (const Lancement& l :
             lance_par_allocation(programme, arguments, avec_regle, allocations, allocations / essais, 20)) {
            const ResultatProgramme& r = l.resultat;
            // Three endings are accepted: the same result as the reference; status 7 with the
            // given memory message last and an output that is a beginning of the reference's ("ab"
            // passes for "abc", "abcd" does not); or status 2 with the yy_create_buffer message
            // last.
            const bool permise =
                (r.statut == 0 && r.sortie == reference.sortie && r.erreurs == reference.erreurs) ||
                (r.statut == 7 && reference.sortie.compare(0, r.sortie.size(), r.sortie) == 0 &&
                 finit_par(r.erreurs, memoire)) ||
                (r.statut == 2 && finit_par(r.erreurs, "out of dynamic memory in yy_create_buffer()\n"));
            // The count rises only for endings not accepted, and just the first ten are detailed;
            // the total is checked after the loop.
            if (!permise && ++fautes <= 10)
                ADD_FAILURE() << l.environnement.back() << quelles << ": status " << r.statut << "\n"
                              << r.erreurs.substr(0, 300);
        }
        EXPECT_EQ(fautes, 0) << allocations << " allocations" << quelles;
    }
}

void verifie_threads_refuses(const std::string& programme, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environnement, const ResultatProgramme& seul,
                             int creations)
{
    std::vector<Lancement> lancements;
    // Two runs for each number: with 2 creations the values are "1", "1+", "2" and "2+". Each must
    // end exactly like the reference run.
    for (int n = 1; n <= creations; ++n)
        for (const char* suite : {"", "+"}) {
            Lancement lancement{environnement, {}, {}};
            lancement.environnement.push_back("DEFAILLANCE_THREAD=" + std::to_string(n) + suite);
            lancement.conditions.delai_secondes = 20;
            lancements.push_back(lancement);
        }
    lance_tous(programme, arguments, &lancements);
    for (const Lancement& l : lancements) {
        EXPECT_EQ(l.resultat.statut, seul.statut) << l.environnement.back() << "\n" << l.resultat.erreurs;
        // Compared as a boolean, so a mismatch does not print both outputs in full.
        EXPECT_TRUE(l.resultat.sortie == seul.sortie) << l.environnement.back();
        EXPECT_EQ(l.resultat.erreurs, seul.erreurs) << l.environnement.back();
    }
}

ResultatProgramme lance_dans_les_deux_modes(const std::string& programme, const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& environnement,
                                            const Conditions& conditions)
{
    std::vector<std::string> un_ouvrier = environnement;
    un_ouvrier.push_back("ZIROZEV_THREADS=1");
    std::vector<std::string> plusieurs_ouvriers = environnement;
    plusieurs_ouvriers.push_back("ZIROZEV_THREADS=4");
    // The two runs follow one another under the same conditions. Where those send a stream
    // elsewhere, both captured texts are empty and comparing them proves nothing about that
    // stream.
    const ResultatProgramme seul = lance_programme(programme, arguments, un_ouvrier, conditions);
    const ResultatProgramme parallele = lance_programme(programme, arguments, plusieurs_ouvriers, conditions);
    EXPECT_EQ(seul.sortie, parallele.sortie) << "standard output of the two thread modes";
    EXPECT_EQ(seul.erreurs, parallele.erreurs) << "standard error of the two thread modes";
    EXPECT_EQ(seul.statut, parallele.statut) << "status of the two thread modes";
    return parallele;
}
