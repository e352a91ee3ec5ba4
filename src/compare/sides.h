// The baseline and candidate sides chosen by shell patterns of the report
// files' names (--baseline-files, --candidate-files), so that a campaign's
// sides never depend on how many runs each directory kept or on the order
// in which a shell glob sorts them.
#ifndef ZIROZEV_COMPARE_SIDES_H
#define ZIROZEV_COMPARE_SIDES_H

#include <cstdint>
#include <vector>

// The patterns of both sides, as typed.
struct S_MOTIFS_COTES {
    std::vector<const char*> references, candidats;
};

enum class T_REPARTITION : uint8_t {
    faite,                  // every file on exactly one side
    fichier_sans_cote,      // a file that no pattern matches
    fichier_des_deux_cotes, // a file that patterns of both sides match
    motif_sans_fichier,     // a pattern that matches no file
};

// The runs of each side (from 0, in order), or what stops the split: the
// file or the pattern in question.
struct S_REPARTITION {
    T_REPARTITION issue = T_REPARTITION::faite;
    uint32_t fichier = 0;           // the file's run, for the files in question
    const char* motif = nullptr;    // motif_sans_fichier
    bool motif_de_reference = false;  // whether that pattern is a baseline one
    std::vector<uint32_t> references, candidats;
};

// Splits the report files, named as typed, by fnmatch(3) patterns with no
// flag: '*', '?' and brackets match a '/' and a leading '.' as well, so
// that 'base/*' takes every file typed under base/, at any depth, and '*.rod'
// every report file wherever it stands. Each file must match the patterns
// of exactly one side, and each pattern at least one file; the first file
// that does not, then the first pattern, is answered.
S_REPARTITION repartit_par_motifs(char* const* fichiers, uint32_t nb_fichiers, const S_MOTIFS_COTES& motifs);

#endif
