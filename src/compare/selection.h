// The rows that a report writes and their order (--filter, --only-flagged,
// --sort), and the PRINT rows whose rise is a regression (--fail-on-rise):
// patterns are POSIX extended regular expressions, matched anywhere in keys.
#ifndef ZIROZEV_COMPARE_SELECTION_H
#define ZIROZEV_COMPARE_SELECTION_H

#include "compare/rows.h"

#include <regex.h>
#include <vector>

enum class T_TRI : uint8_t {
    table,        // the union's order
    cle,          // by key, byte for byte
    changement,   // the largest size of change first
    pourcentage,  // the largest size of percent first, changes from 0 after
};

struct S_SELECTION {
    const regex_t* filtre = nullptr;  // keys written, all when null
    bool seulement_signalees = false;
    T_TRI tri = T_TRI::table;
};

// Whether a pattern holds a back-reference, \1 to \9 outside a bracket
// expression: glibc's regcomp takes them in extended expressions too, which
// POSIX extended expressions do not have, and matches them by backtracking
// that can take exponential time on a long key.
bool contient_reference_arriere(const char* motif);

// Marks in table.hausses_fatales the PRINT rows whose key matches motif.
void marque_hausses_fatales(S_TABLE& table, const regex_t& motif);
// The rows written in their order into lignes; false (lignes left empty)
// when that is every row in the table's order.
bool selectionne_lignes(const S_TABLE& table, const S_SELECTION& selection, std::vector<uint32_t>& lignes);

#endif
