// zirozev, the System Testing Load Report Generator: the driver and the
// writer of the load report.
#include "arblod.h"
#include "catalogues.h"
#include "checked_calls.h"
#include "fatal_errors.h"
#include "loader.h"
#include "output_buffer.h"
#include "zirozev.h"

#include <QCoreApplication>
#include <QStringList>

#include <cassert>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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
    sprintf_verifie(bandeau, TAILLE_BANDEAU, " %s %s",
                    traduit_bandeau("System Testing Load Report Generator").constData(),
                    traduit_bandeau(ZIROZEV_VERSION).constData());
    std::printf("Vorpex-I-STARTEXEC, %s%s\n", traduit_bandeau("zirozev").constData(), bandeau);
    std::printf("Vorpex-I-COPYRIGHT, %s\n\n",
                traduit_bandeau("Copyright (C) 2026 The zirozev developers").constData());
    std::free(bandeau);
}

T_VOID affiche_titre(char** noms_rods, T_ENTIER_POSITIF nb_rods, const char* separateur)
{
    printf_verifie("TYPE%sLABEL", separateur);
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i)
        printf_verifie("%s%s", separateur, noms_rods[i]);
    printf_verifie("\n");
}

// One piece of a row, with the format a printf of it would have had.
T_VOID ecrit_texte(S_SORTIE_ROD* sortie, const char* texte, const char* format)
{
    ecrit_piece(sortie, texte, std::strlen(texte), format);
}

// Every row of the list and below it, pre-order.
T_VOID ecrit_lignes(S_SORTIE_ROD* sortie, S_ROD_COMPARE* rapport, const char* separateur,
                    T_ENTIER_POSITIF nb_rods)
{
    // The rest of each list still to write, the innermost on top: nesting
    // costs no stack.
    std::vector<S_ROD_COMPARE*> a_ecrire{rapport};
    while (!a_ecrire.empty()) {
        S_ROD_COMPARE* elt = a_ecrire.back();
        if (!elt) {
            a_ecrire.pop_back();
            continue;
        }
        a_ecrire.back() = suivant_elt(elt);
        switch (elt->type) {
        case ELT_MESSAGE:
        case ELT_SEND:
        case ELT_PRINT:
        case ELT_SCENARIO:
            ecrit_texte(sortie, mot_cle_type(elt->type), "%s");
            affiche_valeurs(sortie, elt, separateur, nb_rods);
            if (elt->type == ELT_SCENARIO) {
                a_ecrire.push_back(fin_scenario(elt));
                a_ecrire.push_back(elts_scenario(elt));
                a_ecrire.push_back(debut_scenario(elt));
            }
            break;
        case ELT_PROCEDURE:
            a_ecrire.push_back(fils_procedure(elt));
            break;
        case ELT_WAITTIL:
            a_ecrire.push_back(fils_waittil(elt));
            break;
        default:
            ecrit_texte(sortie, "Erreur...\n", "Erreur...\n");
            break;
        }
    }
}

}  // namespace

T_VOID affiche_valeurs(S_SORTIE_ROD* sortie, S_ROD_COMPARE* rapport, const char* separateur,
                       T_ENTIER_POSITIF nb_rods)
{
    assert(rapport && separateur);
    const size_t longueur_separateur = std::strlen(separateur);
    ecrit_piece(sortie, separateur, longueur_separateur, "%s%s");
    ecrit_texte(sortie, label_elt(rapport), "%s%s");
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i) {
        ecrit_piece(sortie, separateur, longueur_separateur, "%s");
        int32_t valeur;
        if (valeur_elt(rapport, i, &valeur))
            ecrit_nombre(sortie, valeur);
    }
    ecrit_piece(sortie, "\n", 1, "\n");
}

T_VOID affiche_rapport(S_ROD_COMPARE* rapport, const char* separateur, T_ENTIER_POSITIF nb_rods)
{
    S_SORTIE_ROD sortie = ouvre_sortie();
    // The buffer goes however the writing ends.
    struct S_LIBERE_SORTIE {
        S_SORTIE_ROD* sortie;
        ~S_LIBERE_SORTIE() { ferme_sortie_sans_ecrire(sortie); }
    } libere{&sortie};
    try {
        ecrit_lignes(&sortie, rapport, separateur, nb_rods);
        ferme_sortie(&sortie);
    } catch (const S_ECRITURE_REFUSEE&) {
        // The rows are written again, only counted, to name the piece on
        // which a print through the stream's own buffer would have failed.
        recompte_sortie(&sortie);
        ecrit_lignes(&sortie, rapport, separateur, nb_rods);
        erreur_printf("");
    }
}

T_BOOLEAN analyse_argument(T_ENTIER_POSITIF nb_arguments, char** arguments, char** p_separateur,
                           T_BOOLEAN* p_avec_un_titre, T_ENTIER_POSITIF* p_premier_rod)
{
    assert(p_separateur && p_avec_un_titre && p_premier_rod);
    *p_separateur = const_cast<char*>(SEPARATEUR_PAR_DEFAUT);
    *p_avec_un_titre = 0;
    if (nb_arguments <= 2) {
        *p_premier_rod = 1;
        return 0;
    }
    T_BOOLEAN utilisable = 1;
    T_ENTIER_POSITIF i = 1;
    for (; i < nb_arguments && arguments[i][0] == '-'; ++i) {
        if (!std::strncmp(arguments[i], OPTION_SEPARATEUR, sizeof OPTION_SEPARATEUR - 1))
            *p_separateur = arguments[i] + sizeof OPTION_SEPARATEUR - 1;
        else if (!std::strcmp(arguments[i], OPTION_TITRE))
            *p_avec_un_titre = 1;
        else
            utilisable = 0;
    }
    *p_premier_rod = i;
    return utilisable;
}

int main(int argc, char** argv)
try {
    QCoreApplication* application = cree_application_console(argc, argv);
    const S_INSTALLATION installation = installe_traducteurs(application, prefixes_catalogues());
    if (installation.etat != T_INSTALLATION::installee) {
        ecrit_erreur_installation(installation);
        return -1;
    }

    const T_ENTIER_POSITIF nb_arguments = T_ENTIER_POSITIF(argc);
    char* separateur;
    T_BOOLEAN avec_un_titre;
    T_ENTIER_POSITIF premier_rod;
    if (!analyse_argument(nb_arguments, argv, &separateur, &avec_un_titre, &premier_rod)) {
        fprintf_verifie(stderr, "Vorpex-I-USAGE : vexload %s\"letters\" [%s] rod_files\n",
                        OPTION_SEPARATEUR, OPTION_TITRE);
        return 1;
    }
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_fils = nombre_de_fils(std::getenv("ZIROZEV_THREADS"), cpus_disponibles());

    affiche_bandeau();
    const T_ENTIER_POSITIF nb_rods = nb_arguments - premier_rod;
    S_ARBRE_ROD rapport = lit_fichiers_rod(argv + premier_rod, nb_rods, reglages);
    // Freed however the writing ends, a failed write included.
    const std::unique_ptr<S_ARBRE_ROD, T_VOID (*)(S_ARBRE_ROD*)> garde_rapport(&rapport, detruit_rapport);
    if (avec_un_titre)
        affiche_titre(argv + premier_rod, nb_rods, separateur);
    affiche_rapport(rapport.racine.u_elt, separateur, nb_rods);
    fflush_verifie();
    return 0;
} catch (...) {
    return ecrit_erreur_de_fin();
}
