// The shared parts of the command lines of zirozev-compare and zirozev-history.
#include "compare/command_line.h"

#include "compare/selection.h"

#include <charconv>
#include <cmath>
#include <cstring>

void refuse(const char* message, const std::string& argument)
{
    throw S_REFUS{message, argument};
}

bool lit_nombre(const char* texte, double* nombre)
{
    const char* fin = texte + std::strlen(texte);
    const auto lu = std::from_chars(texte, fin, *nombre);
    // The end check turns down "10%", whose leading 10 has by then been written to nombre;
    // isfinite turns down "inf" and "nan", which from_chars accepts.
    return *texte && lu.ec == std::errc() && lu.ptr == fin && std::isfinite(*nombre);
}

uint32_t lit_entier_positif(const char* texte, const char* refus)
{
    uint32_t nombre = 0;
    const char* fin = texte + std::strlen(texte);
    const auto lu = std::from_chars(texte, fin, nombre);
    // An unsigned from_chars takes no minus sign, and 4294967296 fails as out of range.
    if (lu.ec != std::errc() || lu.ptr != fin || nombre == 0)
        refuse(refus);
    return nombre;
}

void compile(S_MOTIF& motif, const char* texte, const char* option)
{
    if (contient_reference_arriere(texte))
        refuse("%1 takes no back-reference (\\1 to \\9): POSIX extended regular expressions have none", option);
    if (regcomp(&motif.motif, texte, REG_EXTENDED | REG_NOSUB))
        refuse("%1 wants a POSIX extended regular expression", option);
    // Set only once regcomp has succeeded, since the destructor calls regfree on the strength of
    // it; both refusals throw before this.
    motif.compile = true;
}
