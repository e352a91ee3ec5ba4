// libFuzzer target of zirozev-history: a campaign (fuzz_campaign.h)
// recorded into a store in memory, as one campaign of all its runs and as
// one campaign per run, under names and tags made of the input's bytes;
// then trend and check written in every format, each report checked for
// what its format promises (format_checks.h), and the same reports again
// with several threads. A campaign is then forgotten and the list read.
#include "format_checks.h"
#include "fuzz_campaign.h"

#include "compare/load.h"
#include "fatal_errors.h"
#include "history/check.h"
#include "history/errors.h"
#include "history/recording.h"
#include "history/series.h"
#include "history/writers.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t OUVRIERS_MAX = 4;

// The tags of trend's page; check's are zirozev-compare's.
const std::vector<std::string> BALISES_TENDANCES = {"body", "circle", "doctype", "h1", "h2", "h3", "head",
                                                    "html", "line", "meta", "p", "polyline", "section", "style",
                                                    "svg", "table", "td", "text", "th", "title", "tr"};

void verifie(const char* quoi, const std::string& erreur, const std::string& rapport)
{
    if (!erreur.empty())
        echec(quoi, erreur + "\n" + rapport);
}

// The reports in the order text, CSV, JSON, Markdown, HTML, checked.
void verifie_formats(const char* commande, const std::vector<std::string>& r, const std::vector<std::string>& balises)
{
    for (const std::string& rapport : r)
        verifie(commande, verifie_utf8(rapport), rapport);
    verifie(commande, verifie_csv(r[1]), r[1]);
    verifie(commande, verifie_json(r[2]), r[2]);
    verifie(commande, verifie_tableaux_markdown(r[3]), r[3]);
    verifie(commande, verifie_balises_html(r[4], balises), r[4]);
}

// Records the input's runs, whole and one by one; answers the store.
S_HISTORIQUE enregistre(char** noms, uint32_t nb_runs, const std::string& octets, uint32_t nb_ouvriers)
{
    S_HISTORIQUE historique = ouvre_historique_en_memoire();
    S_REGLAGES_CHARGEMENT reglages;
    reglages.nb_ouvriers = nb_ouvriers;
    const auto enregistre_runs = [&](char** runs, uint32_t nb, const std::string& nom, int64_t temps) {
        S_MESURES_CAMPAGNE mesures;
        std::vector<S_ETAT_RUN> etats;
        try {
            mesure_fichiers(runs, nb, reglages, mesures, etats);
        } catch (...) {
            ecrit_erreur_de_fin();
            return;
        }
        for (const S_ETAT_RUN& etat : etats)
            if (etat.etat != T_ETAT_RUN::complet)
                return;
        S_CAMPAGNE_HISTOIRE campagne;
        campagne.nom = nom;
        campagne.temps_us = temps;
        campagne.etiquettes = {{octets.substr(0, 3), octets.substr(3, 5)}};
        S_CLES_DE_L_HISTORIQUE cles;
        historique.enregistre(campagne, mesures, false, cles);
        // The same name again is refused, and replaced with remplace.
        try {
            historique.enregistre(campagne, mesures, false, cles);
            echec("record", "a name already there was recorded again");
        } catch (const S_ERREUR_HISTOIRE& erreur) {
            if (erreur.statut != STATUT_USAGE)
                echec("record", erreur.message);
        }
        historique.enregistre(campagne, mesures, true, cles);
    };
    enregistre_runs(noms, nb_runs, octets.substr(0, 16), 0);
    for (uint32_t run = 0; run < nb_runs; ++run)
        enregistre_runs(noms + run, 1, "run " + std::to_string(run) + octets.substr(0, 4), 1000000 * (run + 1));
    return historique;
}

std::vector<std::string> tendances(S_HISTORIQUE& historique)
{
    S_SERIES series = lit_series(historique, S_PORTEE());
    trouve_ruptures_des_series(series, 0.01);
    S_PRESENTATION_TENDANCES presentation;
    presentation.series = &series;
    for (uint32_t s = 0; s < series.series.size(); ++s)
        presentation.ecrites.push_back(s);
    using T_ECRIVAIN = void (*)(S_TAMPON&, const S_PRESENTATION_TENDANCES&);
    std::vector<std::string> resultat;
    for (const T_ECRIVAIN ecrit : {T_ECRIVAIN(ecrit_tendances_texte), T_ECRIVAIN(ecrit_tendances_csv),
                                   T_ECRIVAIN(ecrit_tendances_json), T_ECRIVAIN(ecrit_tendances_markdown),
                                   T_ECRIVAIN(ecrit_tendances_html)}) {
        S_TAMPON tampon = tampon_en_memoire();
        ecrit(tampon, presentation);
        resultat.emplace_back(contenu(tampon));
    }
    return resultat;
}

std::vector<std::string> controle(S_HISTORIQUE& historique, uint32_t nb_ouvriers)
{
    S_REGLAGES_CONTROLE reglages;
    reglages.parallelisme.nb_ouvriers = nb_ouvriers;
    reglages.parallelisme.cellules_par_part = 4;
    reglages.parallelisme.cellules_par_lot = 8;
    S_CONTROLE controle;
    prepare_controle(historique, reglages, controle);
    const S_PRESENTATION presentation = controle.presentation();
    using T_ECRIVAIN = void (*)(S_TAMPON&, const S_TABLE&, const S_PRESENTATION&);
    std::vector<std::string> resultat;
    for (const T_ECRIVAIN ecrit : {T_ECRIVAIN(ecrit_texte), T_ECRIVAIN(ecrit_csv), T_ECRIVAIN(ecrit_json),
                                   T_ECRIVAIN(ecrit_markdown), T_ECRIVAIN(ecrit_html)}) {
        S_TAMPON tampon = tampon_en_memoire();
        ecrit(tampon, controle.table.table, presentation);
        resultat.emplace_back(contenu(tampon));
    }
    return resultat;
}

// Every report of the store, trend's then check's (none when the store
// has fewer than two campaigns).
std::vector<std::string> rapports(char** noms, uint32_t nb_runs, const std::string& octets, uint32_t nb_ouvriers)
{
    S_HISTORIQUE historique = enregistre(noms, nb_runs, octets, nb_ouvriers);
    if (historique.liste().size() < 2)
        return {};
    std::vector<std::string> tous = tendances(historique);
    verifie_formats("trend", tous, BALISES_TENDANCES);
    const std::vector<std::string> du_controle = controle(historique, nb_ouvriers);
    verifie_formats("check", du_controle, BALISES_RAPPORT_HTML);
    tous.insert(tous.end(), du_controle.begin(), du_controle.end());
    const std::vector<S_CAMPAGNE_HISTOIRE> avant = historique.liste();
    historique.oublie(avant.front().nom);
    if (historique.liste().size() != avant.size() - 1)
        echec("forget", avant.front().nom);
    return tous;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cree_repertoire_de_campagne();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    char* noms[NB_FICHIERS_MAX];
    const uint32_t nb_runs = ecrit_campagne(donnees, taille, noms);
    const std::string octets(reinterpret_cast<const char*>(donnees), std::min<size_t>(taille, 16));
    const std::vector<std::string> seul = rapports(noms, nb_runs, octets, 1);
    if (rapports(noms, nb_runs, octets, OUVRIERS_MAX) != seul)
        echec("history_fuzz", "the reports differ with several threads");
    return 0;
}
