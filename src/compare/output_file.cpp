#include "compare/output_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The signals that end a run from outside, a file size limit's among them;
// their handler removes the temporary file, then lets the signal end the
// process as it would have.
constexpr int SIGNAUX_DE_FIN[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Where the output stands, for the handler of those signals, which can reach
// nothing else; whoever moves it from EN_COURS, the handler or the program,
// owns the temporary file.
enum T_ETAT_TEMPORAIRE : int {
    AUCUN,     // no temporary file: a signal ends the process
    EN_COURS,  // being written: a signal removes it, then ends the process
    EN_PLACE,  // it took FILE's place, or is taking it: the run has succeeded
               // and a signal is ignored (noted in signal_differe)
};
std::atomic<int> etat_temporaire{AUCUN};
static_assert(std::atomic<int>::is_always_lock_free, "used by a signal handler");
char temporaire_a_effacer[PATH_MAX];
// A signal that came while the report was being put in place: it ends the
// process only if that fails.
volatile sig_atomic_t signal_differe = 0;

void termine_par(int signal)
{
    struct sigaction par_defaut {};
    par_defaut.sa_handler = SIG_DFL;
    sigaction(signal, &par_defaut, nullptr);
    raise(signal);
}

void efface_et_termine(int signal)
{
    int attendu = EN_COURS;
    if (etat_temporaire.compare_exchange_strong(attendu, AUCUN)) {
        unlink(temporaire_a_effacer);
    } else if (attendu == EN_PLACE) {
        signal_differe = signal;
        return;
    }
    termine_par(signal);
}

// Blocks the signals of the end for the life of the object.
struct S_SIGNAUX_BLOQUES {
    sigset_t avant;
    S_SIGNAUX_BLOQUES()
    {
        sigset_t bloques;
        sigemptyset(&bloques);
        for (const int signal : SIGNAUX_DE_FIN)
            sigaddset(&bloques, signal);
        pthread_sigmask(SIG_BLOCK, &bloques, &avant);
    }
    ~S_SIGNAUX_BLOQUES() { pthread_sigmask(SIG_SETMASK, &avant, nullptr); }
};

// The handler for the signals of the end, but for those the process was
// started to ignore (nohup).
void installe_gestionnaire()
{
    for (const int signal : SIGNAUX_DE_FIN) {
        struct sigaction avant {};
        sigaction(signal, nullptr, &avant);
        if (avant.sa_handler == SIG_IGN)
            continue;
        struct sigaction gestion {};
        gestion.sa_handler = efface_et_termine;
        sigemptyset(&gestion.sa_mask);
        for (const int autre : SIGNAUX_DE_FIN)
            sigaddset(&gestion.sa_mask, autre);
        sigaction(signal, &gestion, nullptr);
    }
}

// What a plain creation of a file gives under the umask.
mode_t mode_de_creation()
{
    const mode_t masque = umask(0);
    umask(masque);
    return 0666 & ~masque;
}

// The temporary file takes the owner, the group and the mode that FILE will
// keep. Last, once nothing more is written, since a write by a process
// without CAP_FSETID clears the set-user-ID and set-group-ID bits; the owner
// and group before the mode, since changing them clears those bits too. An
// owner or group that the process may not give is left as it is.
bool donne_mode_et_proprietaire(const S_FICHIER_DE_SORTIE& sortie)
{
    if (sortie.remplace && fchown(sortie.descripteur, sortie.proprietaire, sortie.groupe) != 0 &&
        fchown(sortie.descripteur, uid_t(-1), sortie.groupe) != 0) {
        // Neither is the process's to give: the file stays its own.
    }
    return fchmod(sortie.descripteur, sortie.mode) == 0;
}

// Closes the temporary file's own descriptor, standard output aside.
void ferme_descripteur(S_FICHIER_DE_SORTIE* sortie)
{
    if (sortie->descripteur >= 0)
        close(sortie->descripteur);
    sortie->descripteur = -1;
}

// Symbolic links followed at most, as the kernel follows them.
constexpr int LIENS_AU_PLUS = 40;

// *cible: chemin with its symbolic links followed, as an open for writing
// follows them: the file that the report replaces, existing or not. False,
// with errno set, on a loop or a link that cannot be read.
bool suit_les_liens(const char* chemin, std::string* cible)
{
    *cible = chemin;
    for (int liens = 0;; ++liens) {
        struct stat etat;
        if (lstat(cible->c_str(), &etat) != 0 || !S_ISLNK(etat.st_mode))
            return true;
        if (liens == LIENS_AU_PLUS) {
            errno = ELOOP;
            return false;
        }
        char lien[PATH_MAX];
        const ssize_t taille = readlink(cible->c_str(), lien, sizeof lien);
        if (taille < 0)
            return false;
        if (size_t(taille) == sizeof lien) {
            errno = ENAMETOOLONG;
            return false;
        }
        // A relative link is read from the directory that holds it.
        const size_t barre = cible->rfind('/');
        cible->erase(lien[0] == '/' || barre == std::string::npos ? 0 : barre + 1);
        cible->append(lien, size_t(taille));
    }
}

bool devient_sortie_standard(int fichier)
{
    if (dup2(fichier, STDOUT_FILENO) < 0) {
        const int erreur = errno;
        close(fichier);
        errno = erreur;
        return false;
    }
    close(fichier);
    return true;
}

}  // namespace

bool ouvre_fichier_de_sortie(S_FICHIER_DE_SORTIE* sortie, const char* chemin)
{
    sortie->temporaire.clear();
    if (!suit_les_liens(chemin, &sortie->chemin))
        return false;
    chemin = sortie->chemin.c_str();
    struct stat etat;
    const bool existe = stat(chemin, &etat) == 0;
    if (existe && !S_ISREG(etat.st_mode)) {
        const int fichier = open(chemin, O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fichier >= 0 && devient_sortie_standard(fichier);
    }
    // Beside FILE, so that the rename stays within one file system.
    const char* const barre = std::strrchr(chemin, '/');
    const std::string repertoire = barre ? std::string(chemin, size_t(barre - chemin + 1)) : std::string();
    const std::string modele = repertoire + "." + (barre ? barre + 1 : chemin) + ".XXXXXX";
    if (modele.size() >= sizeof temporaire_a_effacer) {
        errno = ENAMETOOLONG;
        return false;
    }
    // The name is allocated before the file exists: nothing that may fail
    // stands between the creation and what removes it.
    sortie->temporaire = modele;
    int fichier;
    {
        const S_SIGNAUX_BLOQUES bloques;
        installe_gestionnaire();
        fichier = mkostemp(sortie->temporaire.data(), O_CLOEXEC);
        if (fichier < 0) {
            const int erreur = errno;
            sortie->temporaire.clear();
            errno = erreur;
            return false;
        }
        std::memcpy(temporaire_a_effacer, sortie->temporaire.c_str(), sortie->temporaire.size() + 1);
        etat_temporaire = EN_COURS;
    }
    sortie->descripteur = fichier;
    sortie->remplace = existe;
    sortie->mode = existe ? etat.st_mode & 07777 : mode_de_creation();
    sortie->proprietaire = existe ? etat.st_uid : 0;
    sortie->groupe = existe ? etat.st_gid : 0;
    if (dup2(fichier, STDOUT_FILENO) < 0) {
        const int erreur = errno;
        abandonne_fichier_de_sortie(sortie);
        errno = erreur;
        return false;
    }
    return true;
}

bool valide_fichier_de_sortie(S_FICHIER_DE_SORTIE* sortie)
{
    if (sortie->temporaire.empty())
        return true;
    signal_differe = 0;
    int attendu = EN_COURS;
    if (!etat_temporaire.compare_exchange_strong(attendu, EN_PLACE)) {
        // A signal's handler is removing the file and ends the process.
        sortie->temporaire.clear();
        errno = EINTR;
        return false;
    }
    if (!donne_mode_et_proprietaire(*sortie) || rename(sortie->temporaire.c_str(), sortie->chemin.c_str()) != 0) {
        const int erreur = errno;
        etat_temporaire = EN_COURS;
        abandonne_fichier_de_sortie(sortie);
        if (signal_differe)
            termine_par(signal_differe);
        errno = erreur;
        return false;
    }
    ferme_descripteur(sortie);
    sortie->temporaire.clear();
    return true;
}

void abandonne_fichier_de_sortie(S_FICHIER_DE_SORTIE* sortie)
{
    ferme_descripteur(sortie);
    if (sortie->temporaire.empty())
        return;
    int attendu = EN_COURS;
    if (etat_temporaire.compare_exchange_strong(attendu, AUCUN))
        unlink(sortie->temporaire.c_str());
    sortie->temporaire.clear();
}
