#include "catalogues.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The locale name as the report tools have always taken it: LANG as it
// stands, "C" when it is unset or empty.
QString nom_locale()
{
    const char* lang = std::getenv("LANG");
    return lang && *lang ? QString::fromLocal8Bit(lang) : QStringLiteral("C");
}

// The event dispatcher of a program without event loop: nothing is ever
// registered, nothing waits.
class S_REPARTITEUR_SANS_BOUCLE : public QAbstractEventDispatcher {
public:
    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    void registerSocketNotifier(QSocketNotifier*) override {}
    void unregisterSocketNotifier(QSocketNotifier*) override {}
    void registerTimer(int, qint64, Qt::TimerType, QObject*) override {}
    bool unregisterTimer(int) override { return false; }
    bool unregisterTimers(QObject*) override { return false; }
    QList<TimerInfo> registeredTimers(QObject*) const override { return {}; }
    int remainingTime(int) override { return -1; }
    void wakeUp() override {}
    void interrupt() override {}
};

// UTF-8 to the codeset of the process's locale; a character the codeset
// lacks becomes '?'. A codeset that iconv does not know leaves the text in
// UTF-8.
QByteArray convertit_utf8(const QByteArray& utf8, const char* codeset)
{
    iconv_t conversion = iconv_open(codeset, "UTF-8");
    if (conversion == iconv_t(-1)) {
        if (errno == ENOMEM)
            throw std::bad_alloc();
        return utf8;
    }
    QByteArray resultat;
    char* entree = const_cast<char*>(utf8.constData());
    size_t reste = size_t(utf8.size());
    char morceau[256];
    while (reste > 0) {
        char* sortie = morceau;
        size_t place = sizeof morceau;
        const size_t converti = iconv(conversion, &entree, &reste, &sortie, &place);
        resultat.append(morceau, int(sortie - morceau));
        if (converti == size_t(-1) && errno != E2BIG) {
            resultat.append('?');
            // Skip the whole UTF-8 sequence of the character.
            do {
                ++entree;
                --reste;
            } while (reste > 0 && (static_cast<unsigned char>(*entree) & 0xC0) == 0x80);
        }
    }
    iconv_close(conversion);
    return resultat;
}

}  // namespace

// The codeset of the locale that the environment names (LC_ALL, LC_CTYPE,
// LANG), whatever the libraries have done to the process's locale since.
static const std::string& codeset_local()
{
    static const std::string codeset = [] {
        const locale_t locale = newlocale(LC_ALL_MASK, "", locale_t(nullptr));
        if (!locale && errno == ENOMEM)
            throw std::bad_alloc();
        if (!locale)
            return std::string(nl_langinfo(CODESET));
        std::string nom = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return nom;
    }();
    return codeset;
}

QByteArray en_codage_local(const QString& texte)
{
    const QByteArray utf8 = texte.toUtf8();
    if (codeset_local() == "UTF-8")
        return utf8;
    return convertit_utf8(utf8, codeset_local().c_str());
}

void ecrit_chaine(const QString& texte, FILE* flux)
{
    const QByteArray octets = en_codage_local(texte);
    std::fwrite(octets.constData(), 1, size_t(octets.size()), flux);
}

QCoreApplication* cree_application_console(int argc, char** argv)
{
    // Owned by Qt from here on.
    QCoreApplication::setEventDispatcher(new S_REPARTITEUR_SANS_BOUCLE);
    static int argc_application = argc;
    static std::vector<char*> argv_application(argv, argv + argc + 1);
    return new QCoreApplication(argc_application, argv_application.data());
}

// The bytes of a catalogue, kept as long as the translator that reads them.
class S_CATALOGUE_EN_MEMOIRE : public QObject {
public:
    explicit S_CATALOGUE_EN_MEMOIRE(QObject* traducteur) : QObject(traducteur) {}
    QByteArray octets;
};

// The whole file, read through one descriptor; false when it cannot be read.
static bool lit_fichier_entier(const std::string& chemin, QByteArray* octets)
{
    const int fichier = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fichier < 0)
        return false;
    struct stat etat;
    bool lu = fstat(fichier, &etat) == 0 && S_ISREG(etat.st_mode);
    octets->clear();
    char morceau[65536];
    while (lu) {
        const ssize_t n = read(fichier, morceau, sizeof morceau);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            lu = n == 0;
            break;
        }
        octets->append(morceau, int(n));
    }
    close(fichier);
    return lu;
}

// Loads the catalogue nom from the directory as QTranslator::load(nom,
// repertoire) finds it (nom.qm, then nom, then nom cut at its last '_' or
// '.', and so on), but reads it by the path's own bytes: Qt names files in
// UTF-8, and a directory whose name is in another encoding (VORPEXDIR is in
// the locale's) is out of its reach. One descriptor at a time, closed
// before the next.
static bool charge_par_octets(QTranslator* traducteur, const std::string& repertoire, QString nom)
{
    for (;;) {
        const std::string chemin = repertoire + "/" + QFile::encodeName(nom).toStdString();
        for (const std::string& candidat : {chemin + ".qm", chemin}) {
            auto* catalogue = new S_CATALOGUE_EN_MEMOIRE(traducteur);
            if (lit_fichier_entier(candidat, &catalogue->octets) &&
                traducteur->load(reinterpret_cast<const uchar*>(catalogue->octets.constData()),
                                 int(catalogue->octets.size())))
                return true;
            delete catalogue;
        }
        const qsizetype coupure = std::max(nom.lastIndexOf(QLatin1Char('_')), nom.lastIndexOf(QLatin1Char('.')));
        if (coupure <= 0)
            return false;
        nom.truncate(coupure);
    }
}

QStringList prefixes_catalogues()
{
    // Appended one by one: QList's appends report an exhausted heap, its
    // initializer-list constructor does not.
    QStringList prefixes;
    prefixes << "zirozev_" << "vexgen_" << "xelpident_";
    return prefixes;
}

S_INSTALLATION installe_traducteurs(QCoreApplication* application, const QStringList& prefixes_catalogues)
{
    S_INSTALLATION installation;
    const char* repertoire = std::getenv("VORPEXDIR");
    if (!repertoire || !*repertoire) {
        installation.etat = T_INSTALLATION::variable_absente;
        return installation;
    }
    // The path stays in the bytes of the variable, for the test and the
    // message alike.
    installation.chemin_locale = std::string(repertoire) + "/lib/locale";
    struct stat etat;
    if (stat(installation.chemin_locale.c_str(), &etat) != 0 || !S_ISDIR(etat.st_mode)) {
        installation.etat = T_INSTALLATION::repertoire_absent;
        return installation;
    }
    const QString repertoire_locale = QFile::decodeName(installation.chemin_locale.c_str());
    const bool nom_pour_qt = QFile::encodeName(repertoire_locale) == installation.chemin_locale.c_str();
    const QString locale = nom_locale();
    for (const QString& prefixe : prefixes_catalogues) {
        // Owned by the application object, so freed with it.
        auto* traducteur = new QTranslator(application);
        if (nom_pour_qt ? traducteur->load(prefixe + locale, repertoire_locale)
                        : charge_par_octets(traducteur, installation.chemin_locale, prefixe + locale))
            application->installTranslator(traducteur);
        else
            delete traducteur;
    }
    installation.etat = T_INSTALLATION::installee;
    return installation;
}

void ecrit_erreur_installation(const S_INSTALLATION& installation)
{
    if (installation.etat == T_INSTALLATION::variable_absente)
        ecrit_chaine(QStringLiteral("Fatal Error: please setup VORPEXDIR environment variable.\n"), stderr);
    else if (installation.etat == T_INSTALLATION::repertoire_absent)
        std::fprintf(stderr, "Fatal Error: directory doesn't exist '%s'\n", installation.chemin_locale.c_str());
}
