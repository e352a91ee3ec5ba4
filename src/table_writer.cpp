#include "table_writer.h"

#include "checked_calls.h"
#include "ordered_output.h"
#include "output_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

const char LIGNE_ERREUR[] = "Erreur...\n";
constexpr size_t LONGUEUR_ERREUR = sizeof LIGNE_ERREUR - 1;
// Kinds below this have their keyword looked up once per table.
constexpr T_ENTIER_POSITIF NB_TYPES = ELT_WAITTIL + 1;
// The output a part aims at, far below the room a part has (TAILLE_SORTIE):
// labels longer than guessed still fit.
constexpr size_t TAILLE_PART_VISEE = 128 << 10;
constexpr size_t LABEL_SUPPOSE = 32;
// Parts cut ahead of the one being written, per formatting thread: with the
// parts' size, what the window adds to the peak memory of a large table.
constexpr size_t PARTS_PAR_OUVRIER = 4;
// Rows a part has room for, per row it is cut for.
constexpr size_t LIGNES_PAR_ESTIMEE = 4;
// The depth of the lists whose containers first go whole into the parts,
// and the rows each is supposed to have until parts have been written.
constexpr size_t PROFONDEUR_SOUS_ARBRES = 2;
constexpr size_t LIGNES_PAR_SOUS_ARBRE = 32;

// What every row of one table shares.
struct S_FORMAT_TABLE {
    const char* separateur;
    size_t longueur_separateur;
    T_ENTIER_POSITIF nb_rods;
    // The longest the cells and the end of a row can be.
    size_t longueur_cases;
    const char* mots_cles[NB_TYPES];
    size_t longueurs_mots_cles[NB_TYPES];
};

S_FORMAT_TABLE format_table(const char* separateur, T_ENTIER_POSITIF nb_rods)
{
    S_FORMAT_TABLE format;
    format.separateur = separateur;
    format.longueur_separateur = std::strlen(separateur);
    format.nb_rods = nb_rods;
    format.longueur_cases = (format.longueur_separateur + TAILLE_NOMBRE) * nb_rods + 1;
    for (T_ENTIER_POSITIF type = 0; type < NB_TYPES; ++type) {
        format.mots_cles[type] = mot_cle_type(T_TYPE_ROD(type));
        format.longueurs_mots_cles[type] = format.mots_cles[type] ? std::strlen(format.mots_cles[type]) : 0;
    }
    return format;
}

// Bytes kept apart so that what two threads write is never on one cache
// line.
constexpr size_t LIGNE_DE_CACHE = 64;

// An element with a row: its keyword (null: the row of an invalid kind)
// and its label, each with its length.
struct S_LIGNE {
    const S_ROD_COMPARE* elt;
    const char* mot_cle;
    size_t longueur_mot_cle;
    const char* label;
    size_t longueur_label;
};

S_LIGNE ligne_de(const S_ROD_COMPARE* elt, const S_FORMAT_TABLE& format)
{
    const T_TYPE_ROD type = type_elt(elt);
    S_LIGNE ligne{elt, type < NB_TYPES ? format.mots_cles[type] : nullptr, 0, nullptr, 0};
    if (ligne.mot_cle) {
        ligne.longueur_mot_cle = format.longueurs_mots_cles[type];
        ligne.label = label_elt(elt);
        ligne.longueur_label = std::strlen(ligne.label);
    }
    return ligne;
}

// The most bytes the row can take: every number counted at its longest.
size_t longueur_max(const S_LIGNE& ligne, const S_FORMAT_TABLE& format)
{
    return ligne.mot_cle ? ligne.longueur_mot_cle + format.longueur_separateur + ligne.longueur_label +
                               format.longueur_cases
                         : LONGUEUR_ERREUR;
}

// The pieces of a row in order, each with the format that a printf of it
// would have had, handed to pieces.texte(texte, longueur, format) and
// pieces.nombre(valeur) ("%d"). Inlined into each caller: the writing
// position of the pieces then stays in a register.
template <class T_PIECES>
__attribute__((always_inline)) inline void pieces_ligne(T_PIECES& pieces, const S_LIGNE& ligne,
                                                        const S_FORMAT_TABLE& format)
{
    if (!ligne.mot_cle)
        return pieces.texte(LIGNE_ERREUR, LONGUEUR_ERREUR, LIGNE_ERREUR);
    // Held apart from format: the bytes written could be its own, to the
    // compiler, which would read them again after every byte.
    const char* const separateur = format.separateur;
    const size_t longueur_separateur = format.longueur_separateur;
    const T_ENTIER_POSITIF nb_rods = format.nb_rods;
    pieces.texte(ligne.mot_cle, ligne.longueur_mot_cle, "%s");
    pieces.texte(separateur, longueur_separateur, "%s%s");
    pieces.texte(ligne.label, ligne.longueur_label, "%s%s");
    const S_CASES_ELT cases = cases_elt(ligne.elt, nb_rods);
    for (T_ENTIER_POSITIF i = 0; i < nb_rods; ++i) {
        pieces.texte(separateur, longueur_separateur, "%s");
        int32_t valeur;
        if (case_tenue(cases, i, &valeur))
            pieces.nombre(valeur);
    }
    pieces.texte("\n", 1, "\n");
}

// Pieces into memory that has room for the whole row.
struct S_ECRITURE_DIRECTE {
    char* place;
    void texte(const char* texte, size_t longueur, const char*)
    {
        if (longueur == 1)
            *place = *texte;
        else
            std::memcpy(place, texte, longueur);
        place += longueur;
    }
    void nombre(int32_t valeur) { place = decimal(place, valeur); }
};

// Pieces through the output one by one: near the end of its buffer, and in
// its replay.
struct S_ECRITURE_PIECES {
    S_SORTIE_ROD* sortie;
    void texte(const char* texte, size_t longueur, const char* format)
    {
        ecrit_piece(sortie, texte, longueur, format);
    }
    void nombre(int32_t valeur) { ecrit_nombre(sortie, valeur); }
};

// A row piece by piece, near the end of the buffer or counted: apart from
// ecrit_ligne, so that the rows written whole pay nothing for it.
__attribute__((noinline)) void ecrit_ligne_en_pieces(S_SORTIE_ROD* sortie, const S_LIGNE& ligne,
                                                     const S_FORMAT_TABLE& format)
{
    S_ECRITURE_PIECES pieces{sortie};
    pieces_ligne(pieces, ligne, format);
}

// One row into the output: whole when it surely fits, else piece by piece.
void ecrit_ligne(S_SORTIE_ROD* sortie, const S_ROD_COMPARE* elt, const S_FORMAT_TABLE& format)
{
    const S_LIGNE ligne = ligne_de(elt, format);
    if (!sortie->recompte && longueur_max(ligne, format) <= TAILLE_SORTIE - sortie->utilises) {
        S_ECRITURE_DIRECTE directe{sortie->octets + sortie->utilises};
        pieces_ligne(directe, ligne, format);
        sortie->utilises = size_t(directe.place - sortie->octets);
        return;
    }
    ecrit_ligne_en_pieces(sortie, ligne, format);
}

// The elements with a row, pre-order: the rest of each list still to walk,
// the innermost on top, so that nesting costs no stack.
struct S_PARCOURS_LIGNES {
    std::vector<const S_ROD_COMPARE*> a_parcourir;
};

// An element of the walk and, when sous_arbre, everything below it.
struct S_ENTREE {
    const S_ROD_COMPARE* elt;
    bool sous_arbre;
};

bool est_conteneur(const S_ROD_COMPARE* elt)
{
    return elt->type == ELT_SCENARIO || elt->type == ELT_PROCEDURE || elt->type == ELT_WAITTIL;
}

// Enters the element: its lists go on top of the walk. The element when it
// has a row, else null.
const S_ROD_COMPARE* entre(S_PARCOURS_LIGNES* parcours, const S_ROD_COMPARE* elt)
{
    std::vector<const S_ROD_COMPARE*>& a_parcourir = parcours->a_parcourir;
    switch (elt->type) {
    case ELT_SCENARIO:
        a_parcourir.push_back(fin_scenario(elt));
        a_parcourir.push_back(elts_scenario(elt));
        a_parcourir.push_back(debut_scenario(elt));
        return elt;
    case ELT_PROCEDURE:
        a_parcourir.push_back(fils_procedure(elt));
        return nullptr;
    case ELT_WAITTIL:
        a_parcourir.push_back(fils_waittil(elt));
        return nullptr;
    default:
        return elt;
    }
}

// The next entry of the walk: a container in a list at least profondeur
// deep (the outermost list is 1 deep) comes whole, everything else row by
// row. False at the end.
bool entree_suivante(S_PARCOURS_LIGNES* parcours, size_t profondeur, S_ENTREE* entree)
{
    std::vector<const S_ROD_COMPARE*>& a_parcourir = parcours->a_parcourir;
    while (!a_parcourir.empty()) {
        const S_ROD_COMPARE* elt = a_parcourir.back();
        if (!elt) {
            a_parcourir.pop_back();
            continue;
        }
        // The next element of the list is fetched while this one is used.
        const S_ROD_COMPARE* suivant = suivant_elt(elt);
        __builtin_prefetch(suivant);
        a_parcourir.back() = suivant;
        if (a_parcourir.size() >= profondeur && est_conteneur(elt)) {
            *entree = {elt, true};
            return true;
        }
        if (const S_ROD_COMPARE* ligne = entre(parcours, elt)) {
            *entree = {ligne, false};
            return true;
        }
    }
    return false;
}

// The next element with a row; null at the end.
const S_ROD_COMPARE* ligne_suivante(S_PARCOURS_LIGNES* parcours)
{
    S_ENTREE entree;
    return entree_suivante(parcours, SIZE_MAX, &entree) ? entree.elt : nullptr;
}

// Hands the rows of the element and of everything below it, pre-order, to
// ligne(elt) until it answers false; the walk's stack (the caller's) is
// emptied first. False when stopped.
template <class T_LIGNE>
bool pour_lignes_sous_arbre(S_PARCOURS_LIGNES* parcours, const S_ROD_COMPARE* racine, T_LIGNE&& ligne)
{
    parcours->a_parcourir.clear();
    const S_ROD_COMPARE* elt = entre(parcours, racine);
    for (elt = elt ? elt : ligne_suivante(parcours); elt; elt = ligne_suivante(parcours))
        if (!ligne(elt))
            return false;
    return true;
}

// The rest of the walk's rows, in the calling thread.
void ecrit_lignes(S_SORTIE_ROD* sortie, S_PARCOURS_LIGNES* parcours, const S_FORMAT_TABLE& format)
{
    while (const S_ROD_COMPARE* elt = ligne_suivante(parcours))
        ecrit_ligne(sortie, elt, format);
}

// The rows of entries (borrowed), the first of them from its row a_sauter
// on, in the calling thread; reprise is a walk of its own for the subtrees.
void ecrit_entrees(S_SORTIE_ROD* sortie, const S_ENTREE* entrees, size_t nb, size_t a_sauter,
                   S_PARCOURS_LIGNES* reprise, const S_FORMAT_TABLE& format)
{
    for (size_t i = 0; i < nb; ++i, a_sauter = 0) {
        if (!entrees[i].sous_arbre) {
            ecrit_ligne(sortie, entrees[i].elt, format);
            continue;
        }
        pour_lignes_sous_arbre(reprise, entrees[i].elt, [&](const S_ROD_COMPARE* elt) {
            if (a_sauter)
                --a_sauter;
            else
                ecrit_ligne(sortie, elt, format);
            return true;
        });
    }
}

// A run of entries: cut by the calling thread, formatted by a thread of
// the team as far as its room goes, written by the calling thread.
struct S_PART {
    std::vector<S_ENTREE> entrees;
    size_t nb_sous_arbres = 0;
    // Formatted: the element and the end in octets of each row.
    std::unique_ptr<char[]> octets;  // TAILLE_SORTIE bytes
    std::unique_ptr<const S_ROD_COMPARE*[]> lignes;
    std::unique_ptr<uint32_t[]> fins;
    size_t capacite_lignes;
    size_t nb_formatees = 0;
    // Where formatting stopped: the entry and its rows formatted; the
    // rest is left to the calling thread.
    size_t entree_arret = 0;
    size_t lignes_arret = 0;
    size_t lignes_sous_arbres = 0;  // formatted from whole subtrees

    explicit S_PART(size_t lignes_par_part)
        : octets(new char[TAILLE_SORTIE]),
          lignes(new const S_ROD_COMPARE*[LIGNES_PAR_ESTIMEE * lignes_par_part]),
          fins(new uint32_t[LIGNES_PAR_ESTIMEE * lignes_par_part]),
          capacite_lignes(LIGNES_PAR_ESTIMEE * lignes_par_part)
    {
        entrees.reserve(lignes_par_part);
    }
};

// Cuts the walk's next entries into the part, about lignes_par_part rows
// counting lignes_par_sous_arbre for a whole subtree; false when the walk
// had none left.
bool coupe_part(S_PART* part, S_PARCOURS_LIGNES* parcours, size_t lignes_par_part, size_t profondeur,
                size_t lignes_par_sous_arbre)
{
    part->entrees.clear();
    part->nb_sous_arbres = 0;
    for (size_t estimees = 0; estimees < lignes_par_part;) {
        S_ENTREE entree;
        if (!entree_suivante(parcours, profondeur, &entree))
            break;
        part->entrees.push_back(entree);
        part->nb_sous_arbres += entree.sous_arbre;
        estimees += entree.sous_arbre ? lignes_par_sous_arbre : 1;
    }
    return !part->entrees.empty();
}

// Formats the part's rows into its bytes until one may not fit; the rows
// from there on are left to the calling thread. The part is the thread's
// own until it is marked formatted; parcours is the thread's own walk of
// subtrees.
void formate_part(S_PART* part, S_PARCOURS_LIGNES* parcours, const S_FORMAT_TABLE& format)
{
    char* const octets = part->octets.get();
    size_t utilises = 0;
    size_t nb = 0;
    auto place = [&](const S_ROD_COMPARE* elt) {
        const S_LIGNE ligne = ligne_de(elt, format);
        if (nb == part->capacite_lignes || longueur_max(ligne, format) > TAILLE_SORTIE - utilises)
            return false;
        S_ECRITURE_DIRECTE directe{octets + utilises};
        pieces_ligne(directe, ligne, format);
        utilises = size_t(directe.place - octets);
        part->lignes[nb] = elt;
        part->fins[nb++] = uint32_t(utilises);
        return true;
    };
    part->lignes_sous_arbres = 0;
    size_t i = 0, faites = 0;
    for (; i < part->entrees.size(); ++i) {
        const S_ENTREE& entree = part->entrees[i];
        faites = 0;
        if (!entree.sous_arbre) {
            if (!place(entree.elt))
                break;
            continue;
        }
        // A walk whose stack cannot grow stops there, as a full part does.
        try {
            const bool complete = pour_lignes_sous_arbre(parcours, entree.elt, [&](const S_ROD_COMPARE* elt) {
                if (!place(elt))
                    return false;
                ++faites;
                return true;
            });
            if (!complete)
                break;
        } catch (const std::bad_alloc&) {
            break;
        }
        part->lignes_sous_arbres += faites;
    }
    part->nb_formatees = nb;
    part->entree_arret = i;
    part->lignes_arret = i < part->entrees.size() ? faites : 0;
}

// Follows the pieces of formatted rows to the first one, from debut on,
// that the output, with place bytes of room at debut, would not take
// without emptying its buffer first: ecrit_piece's and ecrit_nombre's
// rule.
struct S_RECHERCHE_VIDAGE {
    size_t position;  // of the next piece in the part's bytes
    size_t debut;
    size_t place;
    bool trouve;
    size_t vidage;

    void bute(size_t besoin)
    {
        if (!trouve && position >= debut && position - debut + besoin > place) {
            trouve = true;
            vidage = position;
        }
    }
    void texte(const char*, size_t longueur, const char*)
    {
        bute(longueur);
        position += longueur;
    }
    void nombre(int32_t valeur)
    {
        char texte[TAILLE_NOMBRE];
        bute(TAILLE_NOMBRE);
        position += size_t(decimal(texte, valeur) - texte);
    }
};

// Writes a formatted part (borrowed) into the output as its rows written
// piece by piece would: the same bytes, and the buffer emptied to standard output
// at the same places, so that a refused write fails as in one thread.
void ajoute_formatees(S_SORTIE_ROD* sortie, const S_PART& part, const S_FORMAT_TABLE& format)
{
    const uint32_t* const fins = part.fins.get();
    const size_t nb = part.nb_formatees;
    const size_t taille = nb ? fins[nb - 1] : 0;
    size_t debut = 0;
    size_t premiere = 0;  // the first row that may not fit
    while (debut < taille) {
        const size_t place = TAILLE_SORTIE - sortie->utilises;
        if (taille - debut + TAILLE_NOMBRE <= place) {
            ajoute_octets(sortie, part.octets.get() + debut, taille - debut);
            break;
        }
        // A row ending that far before the end of the room fits whole.
        const size_t sans_risque = place > TAILLE_NOMBRE ? debut + place - TAILLE_NOMBRE : debut;
        premiere = size_t(std::upper_bound(fins + premiere, fins + nb, sans_risque) - fins);
        S_RECHERCHE_VIDAGE recherche{premiere ? fins[premiere - 1] : 0, debut, place, false, 0};
        for (size_t i = premiere; i < nb && !recherche.trouve; ++i) {
            pieces_ligne(recherche, ligne_de(part.lignes[i], format), format);
            assert(recherche.trouve || recherche.position == fins[i]);
        }
        const size_t fin = recherche.trouve ? recherche.vidage : taille;
        assert(fin > debut || sortie->utilises);
        ajoute_octets(sortie, part.octets.get() + debut, fin - debut);
        if (!recherche.trouve)
            break;
        vide_sortie(sortie);
        debut = fin;
    }
}

// What a formatting thread has of its own, on cache lines of its own.
struct alignas(LIGNE_DE_CACHE) S_OUTILS_OUVRIER {
    S_PARCOURS_LIGNES parcours;
    S_OUTILS_OUVRIER() { parcours.a_parcourir.reserve(64); }
};

// Every row of the walk, formatted by a team of up to nb_ouvriers threads,
// the calling one included, and written in order by the calling thread
// (ordered_output.h). A table of one part or a window that cannot be had
// leaves the rows to the calling thread: the output is the same, and one
// thread needs the least memory.
void ecrit_en_equipe(S_SORTIE_ROD* sortie, S_PARCOURS_LIGNES* parcours, const S_FORMAT_TABLE& format,
                     S_PARTAGE_LIGNES partage)
{
    std::vector<std::unique_ptr<S_PART>> parts;
    std::vector<S_OUTILS_OUVRIER> outils;
    try {
        parts.push_back(std::make_unique<S_PART>(partage.lignes_par_part));
    } catch (const std::bad_alloc&) {
        return ecrit_lignes(sortie, parcours, format);
    }
    // The first part row by row: whether there is more than one.
    S_PART* const premiere = parts[0].get();
    bool en_equipe = false;
    if (coupe_part(premiere, parcours, partage.lignes_par_part, SIZE_MAX, 1) &&
        premiere->entrees.size() == partage.lignes_par_part) {
        try {
            const size_t nb_parts = PARTS_PAR_OUVRIER * (partage.nb_ouvriers - 1);
            while (parts.size() < nb_parts)
                parts.push_back(std::make_unique<S_PART>(partage.lignes_par_part));
            outils.reserve(partage.nb_ouvriers);
            for (T_ENTIER_POSITIF i = 0; i < partage.nb_ouvriers; ++i)
                outils.emplace_back();
            en_equipe = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!en_equipe) {
        parts.resize(1);
        S_PARCOURS_LIGNES sans_sous_arbre;
        ecrit_entrees(sortie, premiere->entrees.data(), premiere->entrees.size(), 0, &sans_sous_arbre, format);
        return ecrit_lignes(sortie, parcours, format);
    }
    // Subtrees deeper than profondeur go whole into the parts; a subtree
    // that does not fit in one makes the cut go one list deeper.
    size_t coupees = 0;
    size_t profondeur = PROFONDEUR_SOUS_ARBRES;
    size_t lignes_sous_arbres = 0, sous_arbres = 0;  // of the parts written
    S_PARCOURS_LIGNES reprise;
    S_EQUIPE equipe(partage.nb_ouvriers);
    ecrit_en_ordre(equipe, parts.size(),
                   {[&](size_t place) {
                        if (coupees++ == 0)
                            return true;  // the first part, cut already
                        const size_t estimation = sous_arbres ? std::max<size_t>(1, lignes_sous_arbres / sous_arbres)
                                                              : LIGNES_PAR_SOUS_ARBRE;
                        return coupe_part(parts[place].get(), parcours, partage.lignes_par_part, profondeur,
                                          estimation);
                    },
                    [&](size_t place, uint32_t ouvrier) {
                        formate_part(parts[place].get(), &outils[ouvrier].parcours, format);
                    },
                    [&](size_t place) {
                        const S_PART& part = *parts[place];
                        ajoute_formatees(sortie, part, format);
                        const size_t arret = part.entree_arret;
                        ecrit_entrees(sortie, part.entrees.data() + arret, part.entrees.size() - arret,
                                      part.lignes_arret, &reprise, format);
                        if (arret < part.entrees.size() && part.entrees[arret].sous_arbre)
                            ++profondeur;
                        lignes_sous_arbres += part.lignes_sous_arbres;
                        sous_arbres += part.nb_sous_arbres;
                    }});
}

}  // namespace

T_VOID ecrit_table(S_ROD_COMPARE* rapport, const char* separateur, T_ENTIER_POSITIF nb_rods,
                   S_PARTAGE_LIGNES partage)
{
    assert(separateur && partage.nb_ouvriers >= 1 && partage.lignes_par_part >= 1);
    S_SORTIE_ROD sortie = ouvre_sortie();
    // The buffer goes however the writing ends.
    struct S_LIBERE_SORTIE {
        S_SORTIE_ROD* sortie;
        ~S_LIBERE_SORTIE() { ferme_sortie_sans_ecrire(sortie); }
    } libere{&sortie};
    const S_FORMAT_TABLE format = format_table(separateur, nb_rods);
    try {
        S_PARCOURS_LIGNES parcours{{rapport}};
        if (partage.nb_ouvriers > 1)
            ecrit_en_equipe(&sortie, &parcours, format, partage);
        else
            ecrit_lignes(&sortie, &parcours, format);
        ferme_sortie(&sortie);
    } catch (const S_ECRITURE_REFUSEE&) {
        // The rows are written again, only counted, to name the piece on
        // which a print through the stream's own buffer would have failed.
        recompte_sortie(&sortie);
        S_PARCOURS_LIGNES parcours{{rapport}};
        ecrit_lignes(&sortie, &parcours, format);
        erreur_printf("");
    }
}

T_VOID affiche_rapport(S_ROD_COMPARE* rapport, const char* separateur, T_ENTIER_POSITIF nb_rods,
                       T_ENTIER_POSITIF nb_ouvriers)
{
    assert(separateur);
    const S_FORMAT_TABLE format = format_table(separateur, nb_rods);
    const size_t ligne_supposee = format.longueurs_mots_cles[ELT_SCENARIO] + format.longueur_separateur +
                                  LABEL_SUPPOSE + format.longueur_cases;
    ecrit_table(rapport, separateur, nb_rods, {nb_ouvriers, std::max<size_t>(1, TAILLE_PART_VISEE / ligne_supposee)});
}
