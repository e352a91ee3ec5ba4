#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Everything the helpers create lives in one directory per test process,
// removed when that process ends. A death test's child exits through the same
// destructor, and must leave the directory to its parent.
struct RacineTemporaire {
    std::filesystem::path chemin;
    pid_t createur = getpid();

    RacineTemporaire()
    {
        std::string modele = (std::filesystem::temp_directory_path() / "zirozev-test-XXXXXX").string();
        if (!mkdtemp(modele.data()))
            std::abort();
        // Open to every user, for the runs without privileges.
        std::filesystem::permissions(modele, std::filesystem::perms(0755));
        chemin = modele;
    }

    ~RacineTemporaire()
    {
        std::error_code ignore;
        if (getpid() == createur)
            std::filesystem::remove_all(chemin, ignore);
    }
};

const std::filesystem::path& racine_temporaire()
{
    static const RacineTemporaire racine;
    return racine.chemin;
}

std::string nouveau_chemin()
{
    static int compteur = 0;
    return (racine_temporaire() / std::to_string(++compteur)).string();
}

std::string lit_fichier(const std::string& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

}  // namespace

const std::string INSTALLATION = "VORPEXDIR=" TEST_VORPEXDIR;
const std::string BANDEAU = "Vorpex-I-STARTEXEC, zirozev System Testing Load Report Generator " ZIROZEV_VERSION
                            "\nVorpex-I-COPYRIGHT, Copyright (C) 2026 The zirozev developers\n\n";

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
    std::ofstream(chemin, std::ios::binary) << contenu;
    return chemin;
}

std::string repertoire_temporaire()
{
    const std::string chemin = nouveau_chemin();
    std::filesystem::create_directory(chemin);
    return chemin;
}

ResultatProgramme lance_programme(const std::string& programme, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environnement,
                                  const std::string& sortie_vers, bool sans_privileges)
{
    const std::string chemin_sortie = nouveau_chemin();
    const std::string chemin_erreurs = nouveau_chemin();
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
        const int entree = open("/dev/null", O_RDONLY);
        dup2(entree, 0);
        const int erreurs = open(chemin_erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(erreurs, 2);
        if (sortie_vers == "-") {
            close(1);
        } else {
            const int sortie = sortie_vers.empty()
                                   ? open(chemin_sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                   : open(sortie_vers.c_str(), O_WRONLY);
            dup2(sortie, 1);
        }
        if (sans_privileges && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        execve(programme.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int etat = 0;
    waitpid(enfant, &etat, 0);
    ResultatProgramme resultat;
    resultat.sortie = lit_fichier(chemin_sortie);
    resultat.erreurs = lit_fichier(chemin_erreurs);
    resultat.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
    return resultat;
}
