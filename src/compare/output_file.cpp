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
    const struct stat& existant = sortie.existant;
    if (sortie.remplace && fchown(sortie.descripteur, existant.st_uid, existant.st_gid) != 0 &&
        fchown(sortie.descripteur, uid_t(-1), existant.st_gid) != 0) {
        // Neither is the process's to give: the file stays its own.
    }
    return fchmod(sortie.descripteur, sortie.remplace ? existant.st_mode & 07777 : mode_de_creation()) == 0;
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

// A descriptor closed with the object.
struct S_DESCRIPTEUR {
    int numero;
    ~S_DESCRIPTEUR()
    {
        if (numero >= 0)
            close(numero);
    }
};

// Whether open(2) would follow the link under fs.protected_symlinks, whatever
// the sysctl says: a link in a sticky, world-writable directory (/tmp) only
// when the user or the directory's owner owns it, so that a link planted
// there by another user never leads a run, root's above all, to a file that
// the user did not name.
bool lien_permis(const struct stat& lien, const struct stat& repertoire)
{
    const bool partage = (repertoire.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !partage || lien.st_uid == geteuid() || lien.st_uid == repertoire.st_uid;
}

// Where FILE leads once its symbolic links are followed as an open for
// writing follows them, the last name of the path and of every link in
// turn under the rule above (the directories on the way are the kernel's
// to follow, as in open(2)).
struct S_CIBLE {
    std::string chemin;    // the file that the report replaces, existing or not
    bool existe = false;
    struct stat etat {};   // when it exists
    int en_place = -1;     // a file that is not regular (a device, a pipe), open for writing
};

enum class T_OUVERTURE { ouverte, changee, echouee };

// Opens for writing the entry nom of rep, which is not a regular file:
// changee when it is no longer the file that etat describes (a link or a
// regular file took its place: it is looked at again), echouee with errno
// set when the open fails.
T_OUVERTURE ouvre_en_place(int rep, const char* nom, int suivi, const struct stat& etat, S_CIBLE* cible)
{
    cible->en_place = openat(rep, nom, O_WRONLY | O_NOCTTY | O_CLOEXEC | suivi);
    if (cible->en_place < 0)
        return errno == ELOOP && suivi ? T_OUVERTURE::changee : T_OUVERTURE::echouee;
    struct stat ouvert;
    if (fstat(cible->en_place, &ouvert) == 0 && !S_ISREG(ouvert.st_mode) &&
        (suivi == 0 || (ouvert.st_dev == etat.st_dev && ouvert.st_ino == etat.st_ino)))
        return T_OUVERTURE::ouverte;
    close(cible->en_place);
    cible->en_place = -1;
    return T_OUVERTURE::changee;
}

// *cible from chemin. False, with errno set: EACCES for a link that the rule
// refuses, ELOOP for a loop, or what the system said.
bool trouve_cible(const char* chemin, S_CIBLE* cible)
{
    cible->chemin = chemin;
    for (int liens = 0; liens <= LIENS_AU_PLUS; ++liens) {
        const size_t barre = cible->chemin.rfind('/');
        const std::string nom = barre == std::string::npos ? cible->chemin : cible->chemin.substr(barre + 1);
        if (nom.empty()) {
            errno = EISDIR;
            return false;
        }
        const std::string repertoire =
            barre == std::string::npos ? "." : barre == 0 ? "/" : cible->chemin.substr(0, barre);
        // The entry and the directory that holds it as descriptors, so that
        // what is checked is what is followed.
        const S_DESCRIPTEUR rep{open(repertoire.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
        if (rep.numero < 0)
            return false;
        const S_DESCRIPTEUR entree{openat(rep.numero, nom.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
        if (entree.numero < 0 && errno == ENOENT)
            return true;
        if (entree.numero < 0 || fstat(entree.numero, &cible->etat) != 0)
            return false;
        if (!S_ISLNK(cible->etat.st_mode)) {
            cible->existe = true;
            if (S_ISREG(cible->etat.st_mode))
                return true;
            const T_OUVERTURE ouverture = ouvre_en_place(rep.numero, nom.c_str(), O_NOFOLLOW, cible->etat, cible);
            if (ouverture != T_OUVERTURE::changee)
                return ouverture == T_OUVERTURE::ouverte;
            cible->existe = false;
            continue;
        }
        struct stat etat_rep;
        if (fstat(rep.numero, &etat_rep) != 0)
            return false;
        if (!lien_permis(cible->etat, etat_rep)) {
            errno = EACCES;
            return false;
        }
        char lien[PATH_MAX];
        const ssize_t taille = readlinkat(entree.numero, "", lien, sizeof lien);
        if (taille < 0)
            return false;
        if (size_t(taille) == sizeof lien) {
            errno = ENAMETOOLONG;
            return false;
        }
        // A relative link is read from the directory that holds it.
        cible->chemin.erase(lien[0] == '/' || barre == std::string::npos ? 0 : barre + 1);
        cible->chemin.append(lien, size_t(taille));
        // A link of /proc (/dev/stdout on a pipe) leads where its text names
        // nothing: what the kernel reaches through it is written in place.
        struct stat atteint, nomme;
        if (fstatat(rep.numero, nom.c_str(), &atteint, 0) == 0 && !S_ISREG(atteint.st_mode) &&
            lstat(cible->chemin.c_str(), &nomme) != 0 && errno == ENOENT) {
            cible->existe = true;
            cible->etat = atteint;
            return ouvre_en_place(rep.numero, nom.c_str(), 0, atteint, cible) == T_OUVERTURE::ouverte;
        }
    }
    errno = ELOOP;
    return false;
}

}  // namespace

bool ouvre_fichier_de_sortie(S_FICHIER_DE_SORTIE* sortie, const char* chemin)
{
    sortie->temporaire.clear();
    sortie->remplace = false;
    S_CIBLE cible;
    if (!trouve_cible(chemin, &cible))
        return false;
    sortie->chemin = cible.chemin;
    if (cible.en_place >= 0) {
        const bool fait = dup2(cible.en_place, STDOUT_FILENO) >= 0;
        const int erreur = errno;
        close(cible.en_place);
        errno = erreur;
        return fait;
    }
    chemin = sortie->chemin.c_str();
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
    sortie->remplace = cible.existe;
    sortie->existant = cible.etat;
    if (dup2(fichier, STDOUT_FILENO) < 0) {
        const int erreur = errno;
        abandonne_fichier_de_sortie(sortie);
        errno = erreur;
        return false;
    }
    return true;
}

bool est_le_fichier_remplace(const S_FICHIER_DE_SORTIE& sortie, const char* chemin)
{
    struct stat etat;
    return sortie.remplace && stat(chemin, &etat) == 0 && etat.st_dev == sortie.existant.st_dev &&
           etat.st_ino == sortie.existant.st_ino;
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
