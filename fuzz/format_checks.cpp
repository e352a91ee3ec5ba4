/*
 * Scans a finished report from its first byte and stops at the first broken rule, which the
 * message describes. The checks keep no state between calls, so each can run alone and in any
 * order on the same text. CSV, HTML and Markdown are read by plain loops, while JSON goes through
 * a small recursive descent reader because its values nest. The format checks do not look at the
 * encoding of the text, which is left to the UTF-8 check.
 */
#include "format_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// Positions count from 0: a fault in the very first byte reads "at byte 0".
std::string a_l_octet(const char* defaut, size_t position)
{
    return std::string(defaut) + " at byte " + std::to_string(position);
}

// The length of the valid UTF-8 sequence at texte[i], 0 when there is none.
size_t sequence_utf8(std::string_view texte, size_t i)
{
    // Read without a bounds check, so i must be below texte.size().
    const unsigned char premier = static_cast<unsigned char>(texte[i]);
    if (premier < 0x80)
        return 1;
    size_t longueur;
    uint32_t point;
    // C0 and C1 are not accepted as first bytes: two-byte forms that start with them could only
    // encode values below 0x80, which fit in one byte.
    if (premier >= 0xC2 && premier <= 0xDF) {
        longueur = 2;
        point = premier & 0x1Fu;
    } else if (premier >= 0xE0 && premier <= 0xEF) {
        longueur = 3;
        point = premier & 0x0Fu;
    } else if (premier >= 0xF0 && premier <= 0xF4) {
        longueur = 4;
        point = premier & 0x07u;
    } else {
        return 0;
    }
    if (texte.size() - i < longueur)
        return 0;
    for (size_t k = 1; k < longueur; ++k) {
        const unsigned char suite = static_cast<unsigned char>(texte[i + k]);
        if ((suite & 0xC0) != 0x80)
            return 0;
        // Each following byte adds its low six bits. E2 82 AC starts at 0x2, becomes 0x82, then
        // 0x20AC.
        point = point << 6 | (suite & 0x3Fu);
    }
    // Indexed by the sequence length, the smallest code point that needs that many bytes. E0 80 80
    // decodes to 0, below 0x800, and is refused as overlong; ED A0 80 gives 0xD800, a surrogate.
    const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < minimum[longueur] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return longueur;
}

// A JSON reader that only tells whether the text is one valid value.
class S_LECTEUR_JSON {
public:
    // Keeps a view, not a copy: the text must outlive the reader.
    explicit S_LECTEUR_JSON(std::string_view texte) : texte_(texte) {}

    // Meant for one call per reader, since i_ moves forward and is not reset.
    std::string verifie()
    {
        blancs();
        if (!valeur(0))
            return erreur_;
        blancs();
        return i_ == texte_.size() ? "" : a_l_octet("text after the value", i_);
    }

private:
    // Bounds the recursion between valeur and suite, so that a long run of '[' ends in an error
    // instead of exhausting the stack. The outermost value has depth 0, and one at depth 512 is
    // still read.
    static constexpr int PROFONDEUR_MAXIMUM = 512;
    std::string_view texte_;
    size_t i_ = 0;
    std::string erreur_;

    // Each parsing method that returns false has come through here, directly or through a callee.
    // This matters because verifie returns erreur_ as it is, and an empty one would count as
    // success.
    bool echec(const char* defaut)
    {
        erreur_ = a_l_octet(defaut, i_);
        return false;
    }
    // i_ never passes the end of the text, so the subtraction cannot wrap.
    bool reste(size_t n) const { return texte_.size() - i_ >= n; }
    // The NUL given at the end matches no character the grammar looks for, so callers can test the
    // next character without a bounds check of their own.
    char vu() const { return i_ < texte_.size() ? texte_[i_] : '\0'; }
    void blancs()
    {
        while (i_ < texte_.size() && (texte_[i_] == ' ' || texte_[i_] == '\t' || texte_[i_] == '\n' || texte_[i_] == '\r'))
            ++i_;
    }
    bool mot(std::string_view attendu)
    {
        if (!reste(attendu.size()) || texte_.substr(i_, attendu.size()) != attendu)
            return echec("invalid literal");
        i_ += attendu.size();
        return true;
    }
    bool chiffres()
    {
        const size_t debut = i_;
        while (i_ < texte_.size() && std::isdigit(static_cast<unsigned char>(texte_[i_])))
            ++i_;
        return i_ > debut || echec("digits expected");
    }
    bool nombre()
    {
        if (vu() == '-')
            ++i_;
        // A leading zero stands alone: in "012" the number ends after the 0, and the caller then
        // finds the 1 where a separator or the end should be.
        if (vu() == '0')
            ++i_;
        else if (!chiffres())
            return false;
        if (vu() == '.') {
            ++i_;
            if (!chiffres())
                return false;
        }
        if (vu() == 'e' || vu() == 'E') {
            ++i_;
            if (vu() == '+' || vu() == '-')
                ++i_;
            if (!chiffres())
                return false;
        }
        return true;
    }
    // Expects i_ on the opening quote, which both callers have checked.
    bool chaine()
    {
        ++i_;  // the opening quote
        for (;;) {
            if (i_ >= texte_.size())
                return echec("unterminated string");
            const unsigned char c = static_cast<unsigned char>(texte_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20)
                return echec("raw control byte in a string");
            if (c != '\\') {
                ++i_;
                continue;
            }
            ++i_;
            const char echappe = vu();
            if (echappe == 'u') {
                // i_ is on the 'u', so five bytes must remain: the letter and its four hexadecimal
                // digits.
                if (!reste(5) || !std::all_of(texte_.begin() + long(i_) + 1, texte_.begin() + long(i_) + 5,
                                              [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); }))
                    return echec("invalid \\u escape");
                i_ += 5;
            } else if (std::string_view("\"\\/bfnrt").find(echappe) != std::string_view::npos && echappe) {
                ++i_;
            } else {
                return echec("invalid escape");
            }
        }
    }
    // Reads an array or an object, with i_ on its opening bracket; objet adds a key and a colon
    // before each value.
    bool suite(int profondeur, char fin, bool objet)
    {
        ++i_;
        blancs();
        // The only place where a closing bracket may come without a value before it. After a comma
        // the loop demands another element, so "[1,]" fails with "value expected" and an object's
        // trailing comma with "key expected".
        if (vu() == fin) {
            ++i_;
            return true;
        }
        for (;;) {
            if (objet) {
                if (vu() != '"')
                    return echec("key expected");
                if (!chaine())
                    return false;
                blancs();
                if (vu() != ':')
                    return echec("':' expected");
                ++i_;
                blancs();
            }
            if (!valeur(profondeur + 1))
                return false;
            blancs();
            if (vu() == fin) {
                ++i_;
                return true;
            }
            if (vu() != ',')
                return echec("',' expected");
            ++i_;
            blancs();
        }
    }
    bool valeur(int profondeur)
    {
        if (profondeur > PROFONDEUR_MAXIMUM)
            return echec("nested too deep");
        switch (vu()) {
        case '{': return suite(profondeur, '}', true);
        case '[': return suite(profondeur, ']', false);
        case '"': return chaine();
        case 't': return mot("true");
        case 'f': return mot("false");
        case 'n': return mot("null");
        default:
            if (vu() == '-' || std::isdigit(static_cast<unsigned char>(vu())))
                return nombre();
            return echec("value expected");
        }
    }
};

}  // namespace

std::string verifie_utf8(std::string_view texte)
{
    for (size_t i = 0; i < texte.size();) {
        // A valid sequence is at least one byte long, so the loop always advances.
        const size_t longueur = sequence_utf8(texte, i);
        if (!longueur)
            return a_l_octet("invalid UTF-8", i);
        i += longueur;
    }
    return "";
}

std::string verifie_sans_controles(std::string_view texte, bool tabulations)
{
    for (size_t i = 0; i < texte.size(); ++i) {
        const unsigned char octet = static_cast<unsigned char>(texte[i]);
        // A CR passes only when an LF follows at once; a lone one is reported as a control byte.
        const bool fin_de_ligne = octet == '\n' || (octet == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n');
        if ((octet < 0x20 || octet == 0x7F) && !fin_de_ligne && !(tabulations && octet == '\t'))
            return a_l_octet("control byte", i);
    }
    return "";
}

std::string verifie_csv(std::string_view texte)
{
    size_t champs_attendus = 0, champs = 1, enregistrement = 0;
    for (size_t i = 0; i < texte.size();) {
        // A quote opens a field only at the start of the text, after a comma or after a line end.
        // Elsewhere it reaches the switch and is refused.
        if (texte[i] == '"' && (i == 0 || texte[i - 1] == ',' || texte[i - 1] == '\n')) {
            // A quoted field: up to its closing quote, "" standing for one.
            for (++i;; ++i) {
                if (i >= texte.size())
                    return a_l_octet("unterminated quoted field", i);
                if (texte[i] == '"') {
                    // Skips the first quote of a doubled pair, and the loop's own step skips the
                    // second: "a""b" is read as one field.
                    if (i + 1 < texte.size() && texte[i + 1] == '"')
                        ++i;
                    else
                        break;
                }
            }
            ++i;
            if (i < texte.size() && texte[i] != ',' && texte[i] != '\r')
                return a_l_octet("text after a quoted field", i);
            continue;
        }
        switch (texte[i]) {
        case ',':
            ++champs;
            ++i;
            break;
        case '"':
            return a_l_octet("quote inside an unquoted field", i);
        case '\n':
            return a_l_octet("LF without CR", i);
        case '\r':
            if (i + 1 >= texte.size() || texte[i + 1] != '\n')
                return a_l_octet("CR without LF", i);
            // The first record sets the number of fields. Commas inside quotes never reach the
            // counter, so a,"b,c" counts two.
            if (enregistrement == 0)
                champs_attendus = champs;
            else if (champs != champs_attendus)
                return "record " + std::to_string(enregistrement + 1) + " has " + std::to_string(champs) +
                       " fields, the header " + std::to_string(champs_attendus);
            ++enregistrement;
            champs = 1;
            i += 2;
            break;
        default:
            ++i;
        }
    }
    // Testing for the LF is enough: one outside quotes without its CR has already been refused,
    // and so has an unclosed field.
    if (!texte.empty() && texte.back() != '\n')
        return "the last record does not end in CRLF";
    return "";
}

std::string verifie_json(std::string_view texte)
{
    return S_LECTEUR_JSON(texte).verifie();
}

std::string verifie_balises_html(std::string_view texte, const std::vector<std::string>& balises_permises)
{
    for (size_t i = texte.find('<'); i != std::string_view::npos; i = texte.find('<', i + 1)) {
        if (texte.substr(i, 4) == "<!--") {
            // The search starts after the opening "<!--" so that its own dashes cannot serve as
            // the end. Any '<' within the comment is skipped.
            const size_t fin = texte.find("-->", i + 4);
            if (fin == std::string_view::npos)
                return a_l_octet("unterminated comment", i);
            i = fin;
            continue;
        }
        size_t debut = i + 1;
        // Closing tags and the doctype are looked up by name like opening tags, which is why the
        // list holds "doctype".
        if (debut < texte.size() && (texte[debut] == '/' || texte[debut] == '!'))
            ++debut;
        size_t fin = debut;
        while (fin < texte.size() && std::isalnum(static_cast<unsigned char>(texte[fin])))
            ++fin;
        std::string nom(texte.substr(debut, fin - debut));
        std::transform(nom.begin(), nom.end(), nom.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // A '<' with no letter or digit after it gives an empty name, refused unless the list
        // contains one.
        if (std::find(balises_permises.begin(), balises_permises.end(), nom) == balises_permises.end())
            return a_l_octet(("tag '" + nom + "' not expected").c_str(), i);
    }
    return "";
}

std::string verifie_tableaux_markdown(std::string_view texte)
{
    size_t cellules_attendues = 0, ligne_numero = 0;
    bool dans_un_tableau = false;
    for (size_t debut = 0; debut < texte.size(); ++ligne_numero) {
        size_t fin = texte.find('\n', debut);
        if (fin == std::string_view::npos)
            fin = texte.size();
        const std::string_view ligne = texte.substr(debut, fin - debut);
        // For a last line without a newline this goes one past the end, which stops the loop.
        debut = fin + 1;
        if (ligne.empty() || ligne[0] != '|') {
            // Any other line, even an empty one, ends the table, so the next table sets its own
            // count.
            dans_un_tableau = false;
            continue;
        }
        size_t barres = 0;
        for (size_t k = 0; k < ligne.size(); ++k) {
            // Skips the escaped character too: "| a \| b |" has two dividers.
            if (ligne[k] == '\\')
                ++k;
            else if (ligne[k] == '|')
                ++barres;
        }
        if (!dans_un_tableau) {
            dans_un_tableau = true;
            cellules_attendues = barres;
        } else if (barres != cellules_attendues) {
            return "table line " + std::to_string(ligne_numero + 1) + " has " + std::to_string(barres) +
                   " cell dividers, its table's first line " + std::to_string(cellules_attendues);
        }
    }
    return "";
}

// Names must be in lower case, as tags are lowered before the lookup; their order does not matter.
const std::vector<std::string> BALISES_RAPPORT_HTML = {
    "b",     "body", "details", "div",   "doctype", "g",    "h1",    "h2",      "h3",    "head",  "html",
    "li",    "line", "meta",    "p",     "polygon", "rect", "section", "span",  "style", "summary", "svg",
    "table", "tbody", "td",     "text",  "th",      "thead", "title", "tr",     "ul",    "wbr"};
