// Stored keys and values as a table of zirozev-compare.
#include "history/check_table.h"

#include "compare/keys.h"

#include <algorithm>
#include <map>
#include <tuple>

// Fills a comparison table in two passes over the rows: first the cells, asked of valeur one by
// one, then the keys, whose text is split into steps that rows can share. A step joins the table
// the first time its parent, label and occurrence come together, and each row refers to its last
// step. The labels and cells are kept in controle beside the table. When a key does not read, the
// result is false and controle is left partly filled.
bool construit_table_de_controle(S_TABLE_DE_CONTROLE& controle, const std::vector<const S_CLE_HISTOIRE*>& cles,
                                 uint32_t nb_colonnes,
                                 const std::function<bool(uint32_t ligne, uint32_t colonne, int64_t* valeur)>& valeur,
                                 const S_COMPARAISON& comparaison, const S_PARALLELISME& parallelisme)
{
    controle.cellules = cree_union(nb_colonnes);
    const uint32_t nb_lignes = uint32_t(cles.size());
    controle.cellules.cellules.resize(nb_lignes);
    controle.cellules.presents.resize(nb_lignes);
    // Per column, the cells it gave: a column without any gave no row.
    controle.cellules.cellules_remplies.assign(nb_colonnes, 0);
    for (uint32_t ligne = 0; ligne < nb_lignes; ++ligne) {
        S_CELLULE* cellules = controle.cellules.cellules.entree(ligne);
        uint8_t* presents = controle.cellules.presents.entree(ligne);
        for (uint32_t colonne = 0; colonne < nb_colonnes; ++colonne) {
            int64_t nombre = 0;
            presents[colonne] = valeur(ligne, colonne, &nombre);
            controle.cellules.cellules_remplies[colonne] += presents[colonne];
            // Both numbers, so that every row reads its compared one.
            cellules[colonne] = {int32_t(nombre), int32_t(nombre)};
        }
    }
    S_TABLE& table = controle.table;
    table = table_sans_lignes(controle.cellules, comparaison, parallelisme);

    // Steps by parent, label and occurrence, numbered as they first appear:
    // a step's ancestors come before it. Each step's scenario group, when
    // it is a SCENARIO row's.
    std::map<std::tuple<uint32_t, std::string_view, uint32_t>, uint32_t> etapes;
    std::vector<uint32_t> groupe_de_l_etape;
    std::vector<S_PAS_DE_CLE> pas;
    for (uint32_t ligne = 0; ligne < nb_lignes; ++ligne) {
        if (!analyse_cle(cles[ligne]->texte, pas))
            return false;
        uint32_t parent = AUCUN;
        size_t largeur = 0;
        for (const S_PAS_DE_CLE& un_pas : pas) {
            // The label is stored before the lookup so that the view used as map key points at
            // text that lasts: a deque does not move its other elements when one is added or
            // removed at its end. For a known step the copy is dropped again, and the map keeps
            // its earlier view.
            controle.labels.push_back(un_pas.label);
            const std::string& label = controle.labels.back();
            const auto [place, nouvelle] =
                etapes.emplace(std::make_tuple(parent, std::string_view(label), un_pas.occurrence), uint32_t(table.etapes.size()));
            if (nouvelle) {
                table.etapes.push_back(etape_de(parent, un_pas.occurrence, mesure_label(label)));
                groupe_de_l_etape.push_back(AUCUN);
            } else {
                controle.labels.pop_back();
            }
            // One column goes between steps and none before the first: widths of 5, 3 and 4 make 5
            // + 1 + 3 + 1 + 4 = 14.
            largeur += (parent == AUCUN ? 0 : 1) + table.etapes[place->second].largeur_texte;
            parent = place->second;
        }
        const T_TYPE_ROD type = T_TYPE_ROD(cles[ligne]->type);
        uint32_t groupe = 0;
        if (type == ELT_SCENARIO) {
            groupe = uint32_t(table.scenarios.size());
            table.scenarios.push_back(ligne);
            groupe_de_l_etape[parent] = groupe;
        } else {
            // The nearest scenario above the row wins. Only scenarios whose rows came earlier can
            // be found, hence the need for ancestors first; with none found the group stays 0.
            for (uint32_t e = table.etapes[parent].parent; e != AUCUN; e = table.etapes[e].parent)
                if (groupe_de_l_etape[e] != AUCUN) {
                    groupe = groupe_de_l_etape[e];
                    break;
                }
        }
        table.lignes.push_back({ligne, parent, groupe, type});
        table.largeur_cle_maximale = std::max(table.largeur_cle_maximale, largeur);
    }
    acheve_table(table);
    return true;
}
