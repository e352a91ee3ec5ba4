// What each of zirozev-compare's formats promises, checked on a report as
// written. Each check answers an empty text when the report keeps the
// promise, else what it breaks and where.
#ifndef ZIROZEV_FUZZ_FORMAT_CHECKS_H
#define ZIROZEV_FUZZ_FORMAT_CHECKS_H

#include <string>
#include <string_view>
#include <vector>

// Every byte sequence is valid UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
std::string verifie_utf8(std::string_view texte);
// No control byte but the line ends (LF, or CR LF) and, when tabulations
// is true, tabs: a report text written raw could put a terminal escape in
// the report.
std::string verifie_sans_controles(std::string_view texte, bool tabulations);
// RFC 4180: records ending in CRLF, quoted fields with doubled quotes, no
// bare CR or LF outside quotes, as many fields in every record as in the
// first.
std::string verifie_csv(std::string_view texte);
// One JSON value and nothing but white space around it; strings hold no
// raw control byte and valid escapes.
std::string verifie_json(std::string_view texte);
// The tags of zirozev-compare's page; any other was opened by a text of
// the campaign.
extern const std::vector<std::string> BALISES_RAPPORT_HTML;
// Every tag is one of the tags given (by name, lower case): a label or a run
// name written raw would open another.
std::string verifie_balises_html(std::string_view texte, const std::vector<std::string>& balises_permises);
// Every line of a table (a line that starts with '|') has as many cells as
// the table's first line; a '|' escaped with a backslash divides no cells.
std::string verifie_tableaux_markdown(std::string_view texte);

#endif
