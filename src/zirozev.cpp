// zirozev, the System Testing Load Report Generator: the driver, its banner
// and title row.
#include "arblod.h"
#include "catalogues.h"
#include "checked_calls.h"
#include "exit_statuses.h"
#include "fatal_errors.h"
#include "loader.h"
#include "table_writer.h"
#include "zirozev.h"

#include <QCoreApplication>
#include <QStringList>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int TAILLE_BANDEAU = 4096;
const char OPTION_SEPARATEUR[] = "-SEPARATOR=";
const char OPTION_TITRE[] = "-TITLE";
const char SEPARATEUR_PAR_DEFAUT[] = "\t";

QByteArray traduit_bandeau(const char* texte)
{
    return en_codage_local(QCoreApplication::translate("XelpIdent", texte));
}

T_VOID affiche_bandeau()
{
    char* bandeau = static_cast<char*>(malloc_verifie(TAILLE_BANDEAU));
    // The text starts with a blank because the caller's format puts it straight after the program
    // name. The translated temporaries live until the end of this statement, so their constData
    // pointers hold during the call.
    sprintf_verifie(bandeau, TAILLE_BANDEAU, " %s %s",
                    traduit_bandeau("System Testing Load Report Generator").constData(),
                    traduit_bandeau(ZIROZEV_VERSION).constData());
    std::printf("Vorpex-I-STARTEXEC, %s%s\n", traduit_bandeau("zirozev").constData(), bandeau);
    std::printf("Vorpex-I-COPYRIGHT, %s\n\n",
                traduit_bandeau("Copyright (C) 2026 The zirozev developers").constData());
    std::free(bandeau);
}

// Two files a and b with the default separator give TYPE, LABEL, a and b, tabs between them: one
// column per file, in command-line order.
T_VOID affiche_titre(char** noms_rods, T_ENTIER_POSITIF nb_rods, const char* separateur)
{
    printf_verifie("TYPE%sLABEL", separateur);
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i)
        printf_verifie("%s%s", separateur, noms_rods[i]);
    printf_verifie("\n");
}

}  // namespace

// Options come first, and the first argument without a leading '-' ends them. For "-SEPARATOR=;
// -TITLE a b", nb_arguments is 5 and *p_premier_rod becomes 3, which leaves 2 files to main.
T_BOOLEAN analyse_argument(T_ENTIER_POSITIF nb_arguments, char** arguments, char** p_separateur,
                           T_BOOLEAN* p_avec_un_titre, T_ENTIER_POSITIF* p_premier_rod)
{
    assert(p_separateur && p_avec_un_titre && p_premier_rod);
    *p_separateur = const_cast<char*>(SEPARATEUR_PAR_DEFAUT);
    *p_avec_un_titre = 0;
    // Fewer than two arguments after the program name are refused, whatever they hold.
    if (nb_arguments <= 2) {
        *p_premier_rod = 1;
        return 0;
    }
    T_BOOLEAN utilisable = 1;
    T_ENTIER_POSITIF i = 1;
    for (; i < nb_arguments && arguments[i][0] == '-'; ++i) {
        // sizeof counts the terminating null, hence the - 1: 11 characters are compared. The
        // separator then points into argv, not to a copy, and the last one given wins.
        if (!std::strncmp(arguments[i], OPTION_SEPARATEUR, sizeof OPTION_SEPARATEUR - 1))
            *p_separateur = arguments[i] + sizeof OPTION_SEPARATEUR - 1;
        else if (!std::strcmp(arguments[i], OPTION_TITRE))
            *p_avec_un_titre = 1;
        else
            utilisable = 0;
    }
    *p_premier_rod = i;
    // An unknown option does not stop the loop, so the index of the first file is set even when
    // the answer is 0.
    return utilisable;
}

int main(int argc, char** argv)
try {
    QCoreApplication* application = cree_application_console(argc, argv);
    const S_INSTALLATION installation = installe_traducteurs(application, prefixes_catalogues());
    if (installation.etat != T_INSTALLATION::installee) {
        ecrit_erreur_installation(installation);
        return STATUT_SANS_INSTALLATION;
    }

    const T_ENTIER_POSITIF nb_arguments = T_ENTIER_POSITIF(argc);
    char* separateur;
    T_BOOLEAN avec_un_titre;
    T_ENTIER_POSITIF premier_rod;
    // Checked ahead of the banner, so a usage error leaves by its own status before the banner is
    // printed or a report file is read.
    if (!analyse_argument(nb_arguments, argv, &separateur, &avec_un_titre, &premier_rod)) {
        fprintf_verifie(stderr, "Vorpex-I-USAGE : vexload %s\"letters\" [%s] rod_files\n",
                        OPTION_SEPARATEUR, OPTION_TITRE);
        return STATUT_USAGE;
    }
    S_REGLAGES_CHARGEMENT reglages;
    // getenv gives null when the variable is unset, which nombre_d_ouvriers takes as a request for
    // its upper bound. The same count serves the loading and the writing of the table.
    reglages.nb_ouvriers = nombre_d_ouvriers(std::getenv("ZIROZEV_THREADS"), ouvriers_possibles());

    affiche_bandeau();
    const T_ENTIER_POSITIF nb_rods = nb_arguments - premier_rod;
    // The tree's root is a local of main, so the guard declared next calls detruit_rapport on its
    // address rather than delete.
    S_ARBRE_ROD rapport = lit_fichiers_rod(argv + premier_rod, nb_rods, reglages);
    // Freed however the writing ends, a failed write included.
    const std::unique_ptr<S_ARBRE_ROD, T_VOID (*)(S_ARBRE_ROD*)> garde_rapport(&rapport, detruit_rapport);
    if (avec_un_titre)
        affiche_titre(argv + premier_rod, nb_rods, separateur);
    affiche_rapport(rapport.racine.u_elt, separateur, nb_rods, reglages.nb_ouvriers);
    // Rows may still sit in the output buffer, so it is emptied while the exit status can still
    // change.
    fflush_verifie();
    return STATUT_FAIT;
} catch (...) {
    // The locals of the try block are already destroyed here, the report's tree included, so only
    // the exception in flight is left to report.
    return ecrit_erreur_de_fin();
}
