// The checks of the fuzz target for zirozev-compare's formats: each accepts
// what its format allows and names what breaks it.
#include "format_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs format checkers on short fixed texts and compares the message they return with the one
// expected. A row of the table pairs a checker with a text and its expected result, and an empty
// message stands for acceptance. The single test at the end walks the table in order; the rows
// share no state, so one can be added or moved freely.
struct CasVerification {
    const char* nom;
    // Plain functions and lambdas fit the same column: a checker that needs a further argument,
    // such as whether tabs are allowed, gets it from a lambda.
    std::function<std::string(std::string_view)> verifie;
    std::string texte;
    std::string erreur;  // empty: accepted
};

// Names stand in lower case and without the exclamation mark, yet the accepted text below opens
// with <!DOCTYPE html>. The tag b is left out on purpose of that case: there it occurs only inside
// a comment and as entities, neither of which counts as a tag.
const std::vector<std::string> BALISES = {"html", "td", "svg", "doctype"};

// Offsets count bytes from 0. In the unterminated CSV case the header takes bytes 0 to 4 and the
// quoted rest bytes 5 to 10, so byte 11 is the end of the text. A bad JSON escape is reported at
// the character after its backslash, a cut UTF-8 sequence at its lead byte.
const CasVerification cas_verification[] = {
    {"UTF-8 valide", verifie_utf8, "caf\xC3\xA9 \xF0\x9F\x98\x80", ""},
    {"octet Latin-1 seul", verifie_utf8, "caf\xE9", "invalid UTF-8 at byte 3"},
    {"forme trop longue", verifie_utf8, "\xC0\xAF", "invalid UTF-8 at byte 0"},
    {"surrogat", verifie_utf8, "\xED\xA0\x80", "invalid UTF-8 at byte 0"},
    {"sequence coupee", verifie_utf8, "a\xE2\x82", "invalid UTF-8 at byte 1"},
    {"sans controles", [](std::string_view t) { return verifie_sans_controles(t, false); }, "a\r\nb\nc", ""},
    {"controle d'un echappement", [](std::string_view t) { return verifie_sans_controles(t, false); }, "a\x1b[2J",
     "control byte at byte 1"},
    {"CR seul", [](std::string_view t) { return verifie_sans_controles(t, false); }, "a\rb\n", "control byte at byte 1"},
    {"DEL", [](std::string_view t) { return verifie_sans_controles(t, false); }, "\x7f", "control byte at byte 0"},
    {"tabulation refusee", [](std::string_view t) { return verifie_sans_controles(t, false); }, "a\tb",
     "control byte at byte 1"},
    {"tabulation permise", [](std::string_view t) { return verifie_sans_controles(t, true); }, "a\tb\n", ""},
    {"CSV regulier", verifie_csv, "k,v\r\n\"a,\"\"b\"\"\",1\r\n,\r\n", ""},
    {"CSV saut de ligne dans une cellule citee", verifie_csv, "k,v\r\n\"a\nb\",1\r\n", ""},
    {"CSV champ en trop", verifie_csv, "k,v\r\na,b,c\r\n", "record 2 has 3 fields, the header 2"},
    {"CSV LF seul", verifie_csv, "k,v\na,b\r\n", "LF without CR at byte 3"},
    {"CSV guillemet au milieu", verifie_csv, "k,v\r\na\"b,1\r\n", "quote inside an unquoted field at byte 6"},
    {"CSV sans CRLF final", verifie_csv, "k,v\r\na,b", "the last record does not end in CRLF"},
    {"CSV citation non fermee", verifie_csv, "k,v\r\n\"a,1\r\n", "unterminated quoted field at byte 11"},
    {"JSON valide", verifie_json, " {\"a\": [1, -2.5e3, true, null, \"\\u00e9\\n\"], \"b\": {}} ", ""},
    {"JSON virgule finale", verifie_json, "[1,]", "value expected at byte 3"},
    {"JSON octet de controle", verifie_json, "[\"a\tb\"]", "raw control byte in a string at byte 3"},
    {"JSON echappement faux", verifie_json, "[\"\\x41\"]", "invalid escape at byte 3"},
    {"JSON deux valeurs", verifie_json, "{} {}", "text after the value at byte 3"},
    {"HTML balises permises", [](std::string_view t) { return verifie_balises_html(t, BALISES); },
     "<!DOCTYPE html><html><!-- <b> --><td>&lt;b&gt;</td><svg/></html>", ""},
    {"HTML balise d'un label", [](std::string_view t) { return verifie_balises_html(t, BALISES); },
     "<html><td><script>x</script></td></html>", "tag 'script' not expected at byte 10"},
    {"HTML chevron brut", [](std::string_view t) { return verifie_balises_html(t, BALISES); }, "<td>a < b</td>",
     "tag '' not expected at byte 6"},
    {"markdown tableau regulier", verifie_tableaux_markdown, "# t\n\n| a | b |\n|---|---|\n| x \\| y | 2 |\n\ntext | x\n",
     ""},
    {"markdown cellule de trop", verifie_tableaux_markdown, "| a | b |\n|---|---|\n| x | y | z |\n",
     "table line 3 has 4 cell dividers, its table's first line 3"},
    {"markdown deux tableaux", verifie_tableaux_markdown, "| a |\n|---|\n\n| a | b |\n|---|---|\n", ""},
};

TEST(VerificationsDesFormats, Table)
{
    // The whole message is compared, so rewording a checker's error or shifting its offset fails
    // here. EXPECT lets the remaining rows run after a failure, and nom tells which one failed.
    for (const CasVerification& cas : cas_verification)
        EXPECT_EQ(cas.verifie(cas.texte), cas.erreur) << cas.nom;
}

}  // namespace
