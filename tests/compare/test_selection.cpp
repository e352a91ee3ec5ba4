// The patterns of --filter and --fail-on-rise.
#include "compare/selection.h"

#include <gtest/gtest.h>

namespace {

TEST(Selection, ReferencesArriere)
{
    // A backslash and a digit 1 to 9 outside brackets; inside them a
    // backslash is a character of the list, and so is a ']' first or in a
    // class.
    struct Cas {
        const char* motif;
        bool reference;
    };
    for (const Cas& cas : {Cas{"(a*)*\\1c", true}, Cas{"(x)\\9", true}, Cas{"[[:alpha:]](a)\\1", true},
                           Cas{"[]](a)\\1", true}, Cas{"a\\\\1", false}, Cas{"[\\1]", false},
                           Cas{"[]\\1]", false}, Cas{"[^]\\1]", false}, Cas{"[[:alpha:]\\1]", false},
                           Cas{"[[.].]\\1]", false}, Cas{"\\0", false}, Cas{"a\\", false}, Cas{"[\\1", false},
                           Cas{"errors$", false}})
        EXPECT_EQ(contient_reference_arriere(cas.motif), cas.reference) << cas.motif;
}

}  // namespace
