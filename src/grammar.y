/* Scenario grammar of a report file: one per-file tree per parse. */
%code requires {
#include "grammar_actions.h"
}

%code provides {
// Parses the analysis's reader to the end of its stream; 0 when accepted up
// to its end, 1 after a syntax error or a parse stack overflow. The tree
// goes to analyse->rapport_courant.
int analyse_rod(S_ANALYSE_ROD* analyse);
}

%code {
#include "leaf_runs.h"

#include <cstring>

// Deepest parse the stack allows; see the nesting tests.
#define YYMAXDEPTH 100000
// The stack grows in an arena of the analysis, freed once the parse ends:
// an exhausted heap there is an exhausted allocation, not an overflow.
// Near the stack's limit the leaf lines go one by one (leaf_runs.h).
#define YYMALLOC(taille) alloue_pile(analyse, taille, (taille) >= YYMAXDEPTH / 2 * sizeof(YYSTYPE))
#define YYFREE(pile) ((void)0)

static int yylex(YYSTYPE* valeur, S_ANALYSE_ROD* analyse);
static void yyerror(S_ANALYSE_ROD* analyse, const char* message);
}

%define api.pure full
%param {S_ANALYSE_ROD* analyse}
%expect 0

/* Every value lives in the file's arena, freed with the per-file tree: what
   a failed parse discards needs no destructor. */
%union {
    S_LIGNE_ROD ligne;
    PU_ELTS_ROD element;
    S_LISTE_ROD liste;
    S_TETE_SCENARIO* tete;
}

%token TOKEN_CH 257
%token <ligne> TOKEN_DP 258
%token TOKEN_DS 259 TOKEN_DT 260
%token <ligne> TOKEN_DW 261 TOKEN_SN 262
%token TOKEN_DX 263
%token <ligne> TOKEN_EV 264
%token TOKEN_FE 265 TOKEN_FP 266
%token <ligne> TOKEN_FS 267 TOKEN_PT 268
%token TOKEN_XE 269 TOKEN_XI 270 TOKEN_YI 271 TOKEN_YT 272
/* A run of SEND, PRINT and WAITTIL instructions, built from its lines
   (leaf_runs.h): one token where each line would be one. */
%token <liste> TOKEN_INSTRUCTIONS 273

%type <element> Scenario Instruction
%type <liste> ..Scenarios.. ..Instructions.. ..Elts_Scenario.. ..EltsWaittil..
%type <liste> Scenario_Debut Scenario_Debut_Suite Scenario_Fin Procedure_Suite
%type <liste> Bloc_Terminaison Bloc_Terminaison_Suite Bloc_Exception Bloc_Exception_Suite
%type <tete> Scenario_Instr

%%

Scenarios : ..Scenarios..                           { analyse->rapport_courant.racine = $1.tete; }
          ;
/* Left-recursive, as is ..EltsWaittil..: the same tokens close the list
   as with right recursion, and the stack does not grow with its length. */
..Scenarios.. : ..Scenarios.. Scenario              { $$ = ajoute_en_queue($1, $2); }
              | %empty                              { $$ = liste_vide(); }
              ;
Scenario : Scenario_Debut Scenario_Instr Scenario_Fin { $$ = cree_scenario_de_tete(analyse, $1, $2, $3); }
         ;
Scenario_Debut : TOKEN_XI Scenario_Debut_Suite      { $$ = $2; }
               | %empty                             { $$ = liste_vide(); }
               ;
Scenario_Debut_Suite : ..Instructions.. TOKEN_YI    { $$ = $1; }
                     | TOKEN_YI                     { $$ = liste_vide(); }
                     ;
Scenario_Instr : TOKEN_DS ..Elts_Scenario.. TOKEN_FS { $$ = cree_tete_scenario(analyse, $3, $2); }
               | TOKEN_DS TOKEN_FS                  { $$ = cree_tete_scenario(analyse, $2, liste_vide()); }
               ;
Scenario_Fin : %empty                               { $$ = liste_vide(); }
             | Bloc_Terminaison
             | Bloc_Exception
             ;
Bloc_Terminaison : TOKEN_DT Bloc_Terminaison_Suite  { $$ = $2; }
                 ;
Bloc_Terminaison_Suite : ..Instructions.. TOKEN_YT  { $$ = $1; }
                       | TOKEN_YT                   { $$ = liste_vide(); }
                       ;
Bloc_Exception : TOKEN_XE Bloc_Exception_Suite      { $$ = $2; }
               ;
Bloc_Exception_Suite : ..Instructions.. TOKEN_FE    { $$ = $1; }
                     | TOKEN_FE                     { $$ = liste_vide(); }
                     ;
..Instructions.. : ..Instructions.. Instruction     { $$ = ajoute_en_queue($1, $2); }
                 | Instruction                      { $$ = ajoute_en_queue(liste_vide(), $1); }
                 | ..Instructions.. TOKEN_INSTRUCTIONS { $$ = ajoute_suite(analyse, $1, $2); }
                 | TOKEN_INSTRUCTIONS               { $$ = ajoute_suite(analyse, liste_vide(), $1); }
                 ;
/* A body's element is a scenario or an instruction, each taken into the
   list directly. */
..Elts_Scenario.. : ..Elts_Scenario.. Scenario      { $$ = ajoute_en_queue($1, $2); }
                  | ..Elts_Scenario.. Instruction   { $$ = ajoute_en_queue($1, $2); }
                  | ..Elts_Scenario.. TOKEN_INSTRUCTIONS { $$ = ajoute_suite(analyse, $1, $2); }
                  | Scenario                        { $$ = ajoute_en_queue(liste_vide(), $1); }
                  | Instruction                     { $$ = ajoute_en_queue(liste_vide(), $1); }
                  | TOKEN_INSTRUCTIONS              { $$ = ajoute_suite(analyse, liste_vide(), $1); }
                  ;
Instruction : TOKEN_DP Procedure_Suite              { $$ = cree_procedure_de_ligne(analyse, $1, $2); }
            | TOKEN_DW ..EltsWaittil..              { $$ = cree_waittil_de_ligne(analyse, $1, $2); }
            | TOKEN_SN                              { $$ = cree_send_de_ligne(analyse, $1); }
            | TOKEN_SN Lignes_CH                    { $$ = cree_send_de_ligne(analyse, $1); }
            | TOKEN_PT                              { $$ = cree_print_de_ligne(analyse, $1); }
            ;
Procedure_Suite : ..Instructions.. TOKEN_FP         { $$ = $1; }
                | TOKEN_FP                          { $$ = liste_vide(); }
                ;
..EltsWaittil.. : ..EltsWaittil.. TOKEN_EV          { $$ = ajoute_en_queue($1, cree_message_de_ligne(analyse, $2)); }
                | ..EltsWaittil.. TOKEN_EV Lignes_CH { $$ = ajoute_en_queue($1, cree_message_de_ligne(analyse, $2)); }
                | ..EltsWaittil.. TOKEN_DX          /* a DX block leaves no trace */
                | ..EltsWaittil.. TOKEN_DX Lignes_CH
                | %empty                            { $$ = liste_vide(); }
                ;
/* CH lines only set the time base, in the scanner. A line and the CH lines
   under it are taken without an empty list before them: fewer reductions
   per line. */
Lignes_CH : Lignes_CH TOKEN_CH
          | TOKEN_CH
          ;

%%

int analyse_rod(S_ANALYSE_ROD* analyse)
{
    // The stack goes when the parse ends, also when a failure of the
    // scanner or of the heap ends it.
    struct S_LIBERE_PILE {
        S_ARENE_ROD* pile;
        ~S_LIBERE_PILE() { libere_arene(pile); }
    } libere_pile{&analyse->pile};
    analyse->vu = S_APRES_TOKEN{temps_au_debut_du_fichier(), temps_au_debut_du_fichier(), 0};
    commence_regroupement(&analyse->regroupement);
    return yyparse(analyse) ? 1 : 0;
}

static int yylex(YYSTYPE* valeur, S_ANALYSE_ROD* analyse)
{
    return token_de_grammaire(analyse, &valeur->ligne, &valeur->liste);
}

static void yyerror(S_ANALYSE_ROD* analyse, const char* message)
{
    // Bison words the overflow of its stack as memory exhaustion.
    note_erreur(analyse, std::strcmp(message, "memory exhausted") ? message : "yacc stack overflow");
}
