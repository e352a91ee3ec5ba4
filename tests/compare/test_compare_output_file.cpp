// zirozev-compare's --output=FILE: FILE is replaced only by a complete
// report; a run that fails or is ended by a signal leaves it as it was and
// no temporary file beside it.
#include "../test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string RUN1 = EXAMPLES "/run1.rod";
const std::string RUN2 = EXAMPLES "/run2.rod";
const std::string ANCIEN = "the report of an earlier run\n";

std::string lit(const std::string& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

std::vector<std::string> fichiers_de(const std::string& repertoire)
{
    std::vector<std::string> noms;
    for (const auto& entree : std::filesystem::directory_iterator(repertoire))
        noms.push_back(entree.path().filename().string());
    return noms;
}

// Whether a file other than report.txt, the temporary one, holds part of
// the report; files that vanish while the directory is read do not count.
bool temporaire_entame(const std::string& repertoire)
{
    std::error_code erreur;
    for (const auto& entree : std::filesystem::directory_iterator(repertoire, erreur)) {
        if (entree.path().filename() == "report.txt")
            continue;
        const auto taille = std::filesystem::file_size(entree.path(), erreur);
        if (!erreur && taille > 0)
            return true;
    }
    return false;
}

// In a child process: becomes zirozev-compare with the option and the
// campaign, and no environment.
[[noreturn]] void execute_compare(const std::string& option, const std::vector<std::string>& campagne)
{
    std::vector<std::string> arguments{COMPARE_PROGRAM, option};
    arguments.insert(arguments.end(), campagne.begin(), campagne.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* environnement[] = {nullptr};
    execve(COMPARE_PROGRAM, argv.data(), environnement);
    _exit(127);
}

// A directory holding report.txt with an earlier report in it.
std::string repertoire_avec_ancien_rapport()
{
    const std::string repertoire = repertoire_temporaire();
    std::ofstream(repertoire + "/report.txt", std::ios::binary) << ANCIEN;
    return repertoire;
}

// Three runs large enough that writing their text report takes a while.
std::vector<std::string> grande_campagne()
{
    std::vector<std::string> runs;
    for (int run = 0; run < 3; ++run) {
        std::string rapport = "VEX_\n";
        for (int s = 0; s < 400; ++s) {
            rapport += "DS\n";
            for (int e = 0; e < 500; ++e)
                rapport += "SN \"e" + std::to_string(e) + "\" \"\" \"" + std::to_string(1000 * s + e * (3 + run)) +
                           "\" \"" + std::to_string(e % 13) + "\"\nCH\n";
            rapport += "FS \"s" + std::to_string(s) + "\" \"" + std::to_string(s * (run + 1)) + "\"\n";
        }
        runs.push_back(fichier_temporaire(rapport));
    }
    return runs;
}

TEST(FichierDeSortie, EcritEnEntierPuisRemplace)
{
    const std::string repertoire = repertoire_avec_ancien_rapport();
    const ResultatProgramme r =
        lance_programme(COMPARE_PROGRAM, {"--output=" + repertoire + "/report.txt", RUN1, RUN2}, {});
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(lit(repertoire + "/report.txt"), lance_programme(COMPARE_PROGRAM, {RUN1, RUN2}, {}).sortie);
    EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"report.txt"});
}

TEST(FichierDeSortie, ModeDuFichierRemplaceOuCree)
{
    const std::string repertoire = repertoire_avec_ancien_rapport();
    chmod((repertoire + "/report.txt").c_str(), 0640);
    ASSERT_EQ(lance_programme(COMPARE_PROGRAM, {"--output=" + repertoire + "/report.txt", RUN1}, {}).statut, 0);
    ASSERT_EQ(lance_programme("/bin/sh", {"-c", "umask 022 && exec " COMPARE_PROGRAM " --output=" + repertoire +
                                                    "/new.txt " + RUN1},
                              {})
                  .statut,
              0);
    struct stat remplace, cree;
    ASSERT_EQ(stat((repertoire + "/report.txt").c_str(), &remplace), 0);
    ASSERT_EQ(stat((repertoire + "/new.txt").c_str(), &cree), 0);
    EXPECT_EQ(remplace.st_mode & 07777, 0640u);
    EXPECT_EQ(cree.st_mode & 07777, 0644u);
}

// The owner, group and mode of FILE once a run (as nobody when
// sans_privileges) replaced it, FILE having them before; *garde_l_ancien:
// whether a hard link made to FILE before the run still holds the earlier
// report. Only root gives a file to another user: as anyone else, owner and
// group are the process's.
struct stat remplace_avec(mode_t mode, uid_t proprietaire, gid_t groupe, bool sans_privileges, bool* garde_l_ancien)
{
    const std::string repertoire = repertoire_avec_ancien_rapport();
    const std::string rapport = repertoire + "/report.txt";
    std::filesystem::create_hard_link(rapport, repertoire + ".link");
    struct stat etat {};
    if (chown(rapport.c_str(), proprietaire, groupe) != 0 || chmod(rapport.c_str(), mode) != 0 ||
        (sans_privileges && chown(repertoire.c_str(), 65534, 65534) != 0)) {
        ADD_FAILURE() << "cannot set up " << rapport;
        return etat;
    }
    Conditions conditions;
    conditions.sans_privileges = sans_privileges;
    const ResultatProgramme r = lance_programme(copie_accessible(COMPARE_PROGRAM),
                                                {"--output=" + rapport, copie_accessible(RUN1)}, {}, conditions);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    stat(rapport.c_str(), &etat);
    *garde_l_ancien = lit(repertoire + ".link") == ANCIEN;
    return etat;
}

TEST(FichierDeSortie, ModeEntierGarde)
{
    // Set-user-ID, set-group-ID and sticky bits included, on a file of the
    // user's own; a hard link keeps the earlier report (a rename cuts it).
    for (const mode_t mode : {06755, 04700, 02750, 01644, 0600, 0444}) {
        bool garde_l_ancien = false;
        const struct stat etat = remplace_avec(mode, getuid(), getgid(), false, &garde_l_ancien);
        EXPECT_EQ(etat.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_TRUE(garde_l_ancien) << std::oct << mode;
    }
}

TEST(FichierDeSortie, ModeProprietaireEtGroupeGardesSansPrivileges)
{
    // Run as nobody, whose writes clear the set-user-ID and set-group-ID
    // bits; run as root, who gives the file back to its owner. A group that
    // nobody is not in (root's) stays nobody's own, its bit kept.
    if (getuid() != 0)
        GTEST_SKIP() << "skipped: needs root, to run as nobody and to give files to other users";
    struct Cas {
        mode_t mode;
        uid_t proprietaire;
        gid_t groupe;
        bool sans_privileges;
        uid_t proprietaire_apres;
        gid_t groupe_apres;
    };
    for (const Cas& cas : {Cas{06755, 65534, 65534, true, 65534, 65534}, Cas{02755, 65534, 0, true, 65534, 65534},
                           Cas{0640, 65534, 65534, false, 65534, 65534}, Cas{06750, 65534, 0, false, 65534, 0},
                           Cas{0600, 0, 65534, false, 0, 65534}}) {
        bool garde_l_ancien = false;
        const struct stat etat =
            remplace_avec(cas.mode, cas.proprietaire, cas.groupe, cas.sans_privileges, &garde_l_ancien);
        EXPECT_EQ(etat.st_mode & 07777, cas.mode) << std::oct << cas.mode << " " << cas.sans_privileges;
        EXPECT_EQ(etat.st_uid, cas.proprietaire_apres) << std::oct << cas.mode << " " << cas.sans_privileges;
        EXPECT_EQ(etat.st_gid, cas.groupe_apres) << std::oct << cas.mode << " " << cas.sans_privileges;
        EXPECT_TRUE(garde_l_ancien) << std::oct << cas.mode;
    }
}

TEST(FichierDeSortie, LienSymboliqueSuivi)
{
    // FILE a symbolic link: the report goes to the file it leads to, as a
    // shell's redirection writes it, and the link stays a link.
    struct Cas {
        const char* nom;
        std::vector<std::pair<std::string, std::string>> liens;  // link, what it holds
        const char* cible;  // the file that gets the report
    };
    const std::string rapport = lance_programme(COMPARE_PROGRAM, {RUN1, RUN2}, {}).sortie;
    for (const Cas& cas : {Cas{"to a report", {{"a/report.txt", "old.txt"}}, "a/old.txt"},
                           Cas{"dangling", {{"a/report.txt", "absent.txt"}}, "a/absent.txt"},
                           Cas{"to another directory", {{"a/report.txt", "../b/old.txt"}}, "b/old.txt"},
                           Cas{"absolute, through a second link",
                               {{"a/report.txt", "@/b/second"}, {"b/second", "old.txt"}},
                               "b/old.txt"}}) {
        const std::string repertoire = repertoire_temporaire();
        for (const char* sous : {"/a", "/b"}) {
            std::filesystem::create_directory(repertoire + sous);
            std::ofstream(repertoire + sous + "/old.txt", std::ios::binary) << ANCIEN;
        }
        for (const auto& [lien, vers] : cas.liens)
            std::filesystem::create_symlink(vers[0] == '@' ? repertoire + vers.substr(1) : vers,
                                            repertoire + "/" + lien);
        const ResultatProgramme r =
            lance_programme(COMPARE_PROGRAM, {"--output=" + repertoire + "/a/report.txt", RUN1, RUN2}, {});
        EXPECT_EQ(r.statut, 0) << cas.nom << r.erreurs;
        EXPECT_EQ(lit(repertoire + "/" + cas.cible), rapport) << cas.nom;
        for (const auto& lien : cas.liens)
            EXPECT_TRUE(std::filesystem::is_symlink(repertoire + "/" + lien.first)) << cas.nom;
        for (const char* sous : {"/a", "/b"})
            for (const std::string& nom : fichiers_de(repertoire + sous))
                EXPECT_NE(nom[0], '.') << cas.nom << ": " << nom;
    }
}

// A symbolic link at chemin to cible, made by the user given (in a child
// process that becomes that user, when it is not the test's own).
void lien_de(uid_t utilisateur, const std::string& cible, const std::string& chemin)
{
    if (utilisateur == getuid()) {
        std::filesystem::create_symlink(cible, chemin);
        return;
    }
    const pid_t enfant = fork();
    if (enfant == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid(utilisateur) == 0 && setuid(utilisateur) == 0 &&
                      symlink(cible.c_str(), chemin.c_str()) == 0
                  ? 0
                  : 1);
    int statut = 1;
    waitpid(enfant, &statut, 0);
    ASSERT_EQ(statut, 0) << "user " << utilisateur << " could not make " << chemin;
}

TEST(FichierDeSortie, LienDUnAutreDansUnRepertoirePartage)
{
    // A link is followed only where open(2) would follow it under
    // fs.protected_symlinks, whatever the sysctl says: in a sticky,
    // world-writable directory (/tmp), only a link of the user's or of the
    // directory's owner. Anything else ends the run with EACCES, status 7,
    // the file it leads to (root's) and the link as they were; every link
    // of a chain is held to the rule.
    if (getuid() != 0)
        GTEST_SKIP() << "skipped: needs root, to run as root over links that nobody made";
    const uid_t NOBODY = 65534;
    struct Lien {
        const char* repertoire;  // holding the link: "partage" or "prive" (root's)
        uid_t createur;
    };
    struct Cas {
        const char* nom;
        mode_t mode_partage;
        uid_t proprietaire_partage;
        std::vector<Lien> chaine;  // FILE is the first link
        bool suivi;
    };
    const std::vector<Cas> table = {
        {"nobody's link in root's /tmp", 01777, 0, {{"partage", NOBODY}}, false},
        {"root's own link there", 01777, 0, {{"partage", 0}}, true},
        {"nobody's link in nobody's sticky directory", 01777, NOBODY, {{"partage", NOBODY}}, true},
        {"not sticky", 0777, 0, {{"partage", NOBODY}}, true},
        {"sticky, writable by its group only", 01770, 0, {{"partage", NOBODY}}, true},
        {"root's link to nobody's link in /tmp", 01777, 0, {{"prive", 0}, {"partage", NOBODY}}, false},
        {"root's link in /tmp to nobody's link there", 01777, 0, {{"partage", 0}, {"partage", NOBODY}}, false},
        {"nobody's link to root's link, both in /tmp", 01777, 0, {{"partage", NOBODY}, {"partage", 0}}, false},
    };
    for (const Cas& cas : table) {
        const std::string racine = repertoire_temporaire();
        for (const char* sous : {"/partage", "/prive", "/racine"})
            std::filesystem::create_directory(racine + sous);
        ASSERT_EQ(chown((racine + "/partage").c_str(), cas.proprietaire_partage, NOBODY), 0);
        ASSERT_EQ(chmod((racine + "/partage").c_str(), cas.mode_partage), 0);
        const std::string cible = racine + "/racine/secret";
        std::ofstream(cible, std::ios::binary) << ANCIEN;
        // Link k is named k in its directory (FILE is link 1) and leads to
        // the next, the last one to root's file.
        std::vector<std::string> liens;
        for (size_t k = 0; k < cas.chaine.size(); ++k)
            liens.push_back(racine + "/" + cas.chaine[k].repertoire + "/" + std::to_string(k + 1));
        for (size_t k = cas.chaine.size(); k-- > 0;)
            lien_de(cas.chaine[k].createur, k + 1 < cas.chaine.size() ? liens[k + 1] : cible, liens[k]);
        const ResultatProgramme r = lance_programme(COMPARE_PROGRAM, {"--output=" + liens[0], RUN1}, {});
        if (cas.suivi) {
            EXPECT_EQ(r.statut, 0) << cas.nom << r.erreurs;
            EXPECT_NE(lit(cible), ANCIEN) << cas.nom;
        } else {
            EXPECT_EQ(r.statut, 7) << cas.nom;
            EXPECT_EQ(r.erreurs, "zirozev-compare: " + liens[0] + ": Permission denied\n") << cas.nom;
            EXPECT_EQ(lit(cible), ANCIEN) << cas.nom;
        }
        for (const std::string& lien : liens)
            EXPECT_TRUE(std::filesystem::is_symlink(lien)) << cas.nom << ": " << lien;
        for (const char* sous : {"/partage", "/prive", "/racine"})
            for (const std::string& nom : fichiers_de(racine + sous))
                EXPECT_NE(nom[0], '.') << cas.nom << ": " << nom;
    }
}

TEST(FichierDeSortie, SortieStandardParSonLien)
{
    // A link to /proc/self/fd/1, as /dev/stdout is, on a pipe leads where its
    // text names nothing: the report goes down the pipe, as with a shell's
    // redirection. The link is the test's own, so that a program that
    // replaced it would never replace the machine's /dev/stdout.
    const std::string rapport = lance_programme(COMPARE_PROGRAM, {RUN1, RUN2}, {}).sortie;
    const std::string lien = repertoire_temporaire() + "/stdout";
    std::filesystem::create_symlink("/proc/self/fd/1", lien);
    const ResultatProgramme r = lance_programme(
        "/bin/sh", {"-c", "\"$0\" --output=\"$1\" \"$2\" \"$3\" | cat", COMPARE_PROGRAM, lien, RUN1, RUN2}, {});
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(r.sortie, rapport);
    EXPECT_TRUE(std::filesystem::is_symlink(lien));
}

TEST(FichierDeSortie, PeripheriquePleinEcritSurPlace)
{
    // A FILE that is a device is written in place; a full one (the full
    // device, made by the test in its own directory, so that a program that
    // replaced it would replace only the test's node, never the machine's
    // /dev/full) fails the first write: status 7, the device still a device.
    if (getuid() != 0)
        GTEST_SKIP() << "skipped: needs root, to make a full device of its own with mknod";
    const std::string repertoire = repertoire_temporaire();
    const std::string plein = repertoire + "/full";
    ASSERT_EQ(mknod(plein.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << strerror(errno);
    const ResultatProgramme r = lance_programme(COMPARE_PROGRAM, {"--format=json", "--output=" + plein, RUN1, RUN2}, {});
    EXPECT_EQ(r.erreurs, "FATAL ERROR on printf (%s),\n Please contact your administrative.\n");
    EXPECT_EQ(r.statut, 7);
    struct stat etat;
    ASSERT_EQ(lstat(plein.c_str(), &etat), 0);
    EXPECT_TRUE(S_ISCHR(etat.st_mode) && etat.st_rdev == makedev(1, 7));
    EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"full"});
}

TEST(FichierDeSortie, EcritureEchoueeLaisseLAncien)
{
    // A full disk: the first write of the report fails (ENOSPC).
    struct Cas {
        const char* nom;
        std::vector<std::string> arguments;
    };
    const std::string repertoire = repertoire_avec_ancien_rapport();
    const std::string sortie = "--output=" + repertoire + "/report.txt";
    for (const Cas& cas : {Cas{"text", {sortie, RUN1, RUN2}}, Cas{"json", {"--format=json", sortie, RUN1, RUN2}}}) {
        const ResultatProgramme r = lance_programme(
            COMPARE_PROGRAM, cas.arguments,
            {"LD_PRELOAD=" DEFAILLANCES, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
             "DEFAILLANCE_SORTIE=1+"});
        EXPECT_EQ(r.statut, 7) << cas.nom;
        EXPECT_EQ(r.erreurs, "FATAL ERROR on printf (%s),\n Please contact your administrative.\n") << cas.nom;
        EXPECT_EQ(lit(repertoire + "/report.txt"), ANCIEN) << cas.nom;
        EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"report.txt"}) << cas.nom;
    }
}

TEST(FichierDeSortie, AllocationEchoueeNeLaissePasDeTemporaire)
{
    // Each allocation of a run in turn fails, those around the creation of
    // the temporary file among them: the run ends with status 0 and FILE
    // holds the whole report, or with status 7 (2 for the scanner's buffer)
    // and FILE holds the earlier one; never is anything left beside it. In
    // one thread, so that the allocations come in the same order each run.
    const std::vector<std::string> outils = {"LD_PRELOAD=" DEFAILLANCES,
                                             "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
                                             "ZIROZEV_THREADS=1"};
    const std::string complet = lance_programme(COMPARE_PROGRAM, {RUN1, RUN2}, {}).sortie;
    const std::string comptes = fichier_temporaire("");
    std::vector<std::string> compte = outils;
    compte.push_back("DEFAILLANCE_COMPTES=" + comptes);
    const auto option = [](const std::string& repertoire) { return "--output=" + repertoire + "/report.txt"; };
    ASSERT_EQ(lance_programme(COMPARE_PROGRAM, {option(repertoire_temporaire()), RUN1, RUN2}, compte).statut, 0);
    long allocations = 0;
    std::ifstream(comptes) >> allocations;
    ASSERT_GT(allocations, 0);
    for (long n = 1; n <= allocations; ++n) {
        const std::string repertoire = repertoire_avec_ancien_rapport();
        std::vector<std::string> defaillance = outils;
        defaillance.push_back("DEFAILLANCE_ALLOCATION=" + std::to_string(n));
        const ResultatProgramme r = lance_programme(COMPARE_PROGRAM, {option(repertoire), RUN1, RUN2}, defaillance);
        EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"report.txt"}) << "allocation " << n;
        EXPECT_EQ(lit(repertoire + "/report.txt"), r.statut == 0 ? complet : ANCIEN)
            << "allocation " << n << ", status " << r.statut;
        EXPECT_TRUE(r.statut == 0 || r.statut == 7 || r.statut == 2)
            << "allocation " << n << ", status " << r.statut << r.erreurs;
    }
}

// A file size limit below the report's size ends the run with SIGXFSZ as
// the temporary file grows past it: FILE keeps the earlier report.
TEST(FichierDeSortie, LimiteDeTailleLaisseLAncien)
{
    const std::vector<std::string> campagne = grande_campagne();
    const std::string repertoire = repertoire_avec_ancien_rapport();
    const std::string option = "--output=" + repertoire + "/report.txt";
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        const struct rlimit limite{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limite);
        execute_compare(option, campagne);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFSIGNALED(statut)) << "status " << statut;
    EXPECT_EQ(WTERMSIG(statut), SIGXFSZ);
    EXPECT_EQ(lit(repertoire + "/report.txt"), ANCIEN);
    EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"report.txt"});
}

TEST(FichierDeSortie, SignalPendantLEcritureLaisseLAncien)
{
    const std::vector<std::string> campagne = grande_campagne();
    const ResultatProgramme reference = lance_programme(COMPARE_PROGRAM, campagne, {});
    ASSERT_EQ(reference.statut, 0);
    const std::string& complet = reference.sortie;
    for (const int signal : {SIGTERM, SIGINT}) {
        const std::string repertoire = repertoire_avec_ancien_rapport();
        const std::string option = "--output=" + repertoire + "/report.txt";
        // The signal goes as soon as the temporary file holds part of the
        // report; a run that is done before is tried again.
        bool interrompu = false;
        for (int essai = 0; essai < 5 && !interrompu; ++essai) {
            const pid_t enfant = fork();
            ASSERT_GE(enfant, 0);
            if (enfant == 0) {
                execute_compare(option, campagne);
            }
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (bool envoye = false; !envoye && std::chrono::steady_clock::now() < limite;) {
                if (temporaire_entame(repertoire)) {
                    kill(enfant, signal);
                    envoye = true;
                }
                int statut;
                if (!envoye && waitpid(enfant, &statut, WNOHANG) == enfant)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            int statut = 0;
            waitpid(enfant, &statut, 0);
            EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"report.txt"}) << strsignal(signal);
            const std::string rapport = lit(repertoire + "/report.txt");
            if (WIFSIGNALED(statut) && rapport == ANCIEN) {
                interrompu = true;
                EXPECT_EQ(WTERMSIG(statut), signal);
            } else {
                // Done before the signal, or the signal came once the report
                // was in place: the run has succeeded.
                EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << strsignal(signal) << " " << statut;
                EXPECT_EQ(rapport, complet) << strsignal(signal);
                std::ofstream(repertoire + "/report.txt", std::ios::binary) << ANCIEN;
            }
        }
        EXPECT_TRUE(interrompu) << strsignal(signal) << ": no run was still writing when the signal came";
    }
}

// The inode of a file, 0 when it cannot be read.
ino_t inode_de(const std::string& chemin)
{
    struct stat etat;
    return stat(chemin.c_str(), &etat) == 0 ? etat.st_ino : 0;
}

TEST(FichierDeSortie, SignalApresLeRemplacementSansEffet)
{
    // Once the report has taken FILE's place the run has succeeded: a
    // SIGTERM or SIGHUP between the rename and the end of the process
    // leaves its status 0. The signal goes as soon as FILE is another file;
    // a run that is done before is tried again.
    const std::vector<std::string> campagne = grande_campagne();
    const std::string complet = lance_programme(COMPARE_PROGRAM, campagne, {}).sortie;
    for (const int signal : {SIGTERM, SIGHUP}) {
        bool apres = false;
        for (int essai = 0; essai < 10 && !apres; ++essai) {
            const std::string repertoire = repertoire_avec_ancien_rapport();
            const ino_t ancien = inode_de(repertoire + "/report.txt");
            const pid_t enfant = fork();
            ASSERT_GE(enfant, 0);
            if (enfant == 0)
                execute_compare("--output=" + repertoire + "/report.txt", campagne);
            int statut = 0;
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool fini = false;
            while (!fini && inode_de(repertoire + "/report.txt") == ancien && std::chrono::steady_clock::now() < limite) {
                fini = waitpid(enfant, &statut, WNOHANG) == enfant;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            if (!fini && waitpid(enfant, &statut, WNOHANG) == 0) {
                kill(enfant, signal);
                apres = true;
            }
            if (!fini)
                waitpid(enfant, &statut, 0);
            EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << strsignal(signal) << ": status " << statut;
            EXPECT_TRUE(lit(repertoire + "/report.txt") == complet) << strsignal(signal);
            EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"report.txt"}) << strsignal(signal);
        }
        EXPECT_TRUE(apres) << strsignal(signal) << ": no run was still going when the report was in place";
    }
}

TEST(FichierDeSortie, SighupIgnoreResteIgnore)
{
    // Under nohup (SIGHUP ignored from the start) a SIGHUP every 2 ms ends
    // nothing: the run writes the whole report, status 0.
    const std::vector<std::string> campagne = grande_campagne();
    const std::string complet = lance_programme(COMPARE_PROGRAM, campagne, {}).sortie;
    const std::string repertoire = repertoire_avec_ancien_rapport();
    // Ignored before the fork, so that the child is never without it.
    struct sigaction ignore {}, avant {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &avant);
    const pid_t enfant = fork();
    if (enfant == 0)
        execute_compare("--output=" + repertoire + "/report.txt", campagne);
    sigaction(SIGHUP, &avant, nullptr);
    ASSERT_GE(enfant, 0);
    int statut = 0;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int envois = 0;
    while (waitpid(enfant, &statut, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limite) {
            kill(enfant, SIGKILL);
            waitpid(enfant, &statut, 0);
            break;
        }
        kill(enfant, SIGHUP);
        ++envois;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(envois, 10);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "status " << statut;
    EXPECT_TRUE(lit(repertoire + "/report.txt") == complet);
    EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"report.txt"});
}

TEST(FichierDeSortie, RenommageRefuseDansUnRepertoirePartage)
{
    // A sticky directory lets nobody replace a report of root's: the rename
    // fails with EPERM, status 7, and the earlier report stays, with no
    // temporary file beside it.
    if (getuid() != 0)
        GTEST_SKIP() << "skipped: needs root, to run as nobody over a report of root's";
    const std::string repertoire = repertoire_avec_ancien_rapport();
    ASSERT_EQ(chmod(repertoire.c_str(), 01777), 0);
    Conditions nobody;
    nobody.sans_privileges = true;
    const ResultatProgramme r = lance_programme(
        copie_accessible(COMPARE_PROGRAM), {"--output=" + repertoire + "/report.txt", copie_accessible(RUN1)}, {},
        nobody);
    EXPECT_EQ(r.erreurs, "zirozev-compare: " + repertoire + "/report.txt: Operation not permitted\n");
    EXPECT_EQ(r.statut, 7);
    EXPECT_EQ(lit(repertoire + "/report.txt"), ANCIEN);
    EXPECT_EQ(fichiers_de(repertoire), std::vector<std::string>{"report.txt"});
}

}  // namespace
