// The four formats of zirozev-compare. Each writes the whole report into the
// buffer given; runs names the report files, table.nb_runs of them.
#ifndef ZIROZEV_COMPARE_WRITERS_H
#define ZIROZEV_COMPARE_WRITERS_H

#include "output.h"
#include "rows.h"

// An aligned table; couleur adds terminal colours to flagged cells.
void ecrit_texte(S_TAMPON& tampon, const S_TABLE& table, char* const* runs, bool couleur);
// RFC 4180 with CRLF line ends and one header row.
void ecrit_csv(S_TAMPON& tampon, const S_TABLE& table);
void ecrit_json(S_TAMPON& tampon, const S_TABLE& table, char* const* runs);
// One self-contained page: inline CSS and SVG, no script, no request.
void ecrit_html(S_TAMPON& tampon, const S_TABLE& table, char* const* runs);

// Rows charted per scenario and entries per list of the page.
constexpr uint32_t LIGNES_PAR_GRAPHIQUE = 40;
constexpr uint32_t GRAPHIQUES_MAXIMUM = 200;
constexpr uint32_t ENTREES_PAR_LISTE = 100;

// The change cell shared by the text and HTML tables: "+25 (+2.7%)", "+1
// (n/a)" from a baseline of 0, "new", "missing", or "" when neither run has a
// value.
void ajoute_changement(S_TAMPON& tampon, const S_CHANGEMENT& changement);
// The characters of that cell, worked out without writing it.
size_t longueur_changement(const S_CHANGEMENT& changement);
// The percent of a comparable change whose percent is defined, exact to
// decimales: "2.70", with signe "+2.7".
void ajoute_pourcentage(S_TAMPON& tampon, const S_CHANGEMENT& changement, int decimales, bool signe);

#endif
