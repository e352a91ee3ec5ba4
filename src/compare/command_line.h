// What the command lines of zirozev-compare and zirozev-history share: the
// refusal of an argument, numbers and patterns as options give them.
#ifndef ZIROZEV_COMPARE_COMMAND_LINE_H
#define ZIROZEV_COMPARE_COMMAND_LINE_H

#include <cstdint>
#include <regex.h>
#include <string>

// A refused command line, thrown up to main: the source text of its message
// (translated as it is written), whose %1 stands for argument.
struct S_REFUS {
    const char* message;
    std::string argument;
};

[[noreturn]] void refuse(const char* message, const std::string& argument = "");

// A whole finite number in plain text; false for anything else.
bool lit_nombre(const char* texte, double* nombre);
// A whole number of 1 or more in plain decimal digits; refuses anything
// else with the message given.
uint32_t lit_entier_positif(const char* texte, const char* refus);

// A compiled pattern, freed with it.
struct S_MOTIF {
    regex_t motif;
    bool compile = false;
    S_MOTIF() = default;
    S_MOTIF(const S_MOTIF&) = delete;
    S_MOTIF& operator=(const S_MOTIF&) = delete;
    ~S_MOTIF()
    {
        if (compile)
            regfree(&motif);
    }
    const regex_t* si_compile() const { return compile ? &motif : nullptr; }
};

// Compiles texte, a POSIX extended regular expression; refuses it for
// option otherwise.
void compile(S_MOTIF& motif, const char* texte, const char* option);

#endif
