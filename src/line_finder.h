// Finding coded lines in the bytes of a report file: a line is coded when
// its first two bytes are a line code; the newline ends it. The newlines of
// 64 bytes at a time are found at once and walked bit by bit: the two bytes
// that start each line are looked up in a table of the codes.
#ifndef ZIROZEV_LINE_FINDER_H
#define ZIROZEV_LINE_FINDER_H

// The token code (TOKEN_CH .. TOKEN_YT) of a line that starts with these two
// bytes, 0 when they are no line code.
int code_de_ligne(unsigned char premier, unsigned char second);

// What a search answers: the first coded line that ends in the bytes, with
// its newline; else (fin_de_ligne null) the start of the last line, which
// the bytes do not end.
struct S_LIGNE_TROUVEE {
    const char* ligne;
    const char* fin_de_ligne;
};

// Searches the lines that start at ligne and after each newline of
// [recherche, fin); [ligne, recherche) holds no newline. Reads no byte
// outside [ligne, fin); the bytes are borrowed, the answer points into them.
using T_CHERCHE_LIGNE = S_LIGNE_TROUVEE (*)(const char* ligne, const char* recherche, const char* fin);

// The same search, one kernel per instruction set; every kernel answers the
// same. The portable one runs everywhere.
S_LIGNE_TROUVEE cherche_ligne_portable(const char* ligne, const char* recherche, const char* fin);
#if defined(__x86_64__)
#define ZIROZEV_NOYAUX_X86 1
S_LIGNE_TROUVEE cherche_ligne_sse2(const char* ligne, const char* recherche, const char* fin);
// Only on a CPU with AVX2.
S_LIGNE_TROUVEE cherche_ligne_avx2(const char* ligne, const char* recherche, const char* fin);
#endif

// The fastest kernel that this CPU runs.
T_CHERCHE_LIGNE cherche_ligne_de_ce_processeur();

#endif
