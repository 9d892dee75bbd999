/*
 * Fixed tables that the demo generator copies into the database and draws random values from.
 * Lines refer to companies by code, while lots pick a destination by its position in the table and
 * then store its id. Optional values are marked in place, by nullptr for text and -1 for numbers,
 * and the generator turns the numeric marks into empty values or skips the row. The text is read
 * as UTF-8. Changing the length or order of a table changes what the same seed produces.
 */
#pragma once

#include <array>
#include <cstdint>

// The demo plant's fixed master data: companies, lines, destinations,
// anomalies and the names the generator draws producers, farms and towns
// from. Constant data only, so nothing runs to build it.
namespace r120::devdb::catalogue {

struct CompanyDef
{
    // Codes must run from 1 to 3: the generator uses code - 1 as an index into arrays of three.
    int code;
    const char *razaoSocial;
    const char *fantasia;
    const char *cnpj;
    const char *inscricao;
    const char *endereco;
    const char *cidade;
    const char *uf;
    const char *sif;
    const char *logoTitle; // nullptr: no logo
    const char *logoSubtitle;
    std::uint32_t logoBackground;
    std::uint32_t logoForeground;
    // Decides whether the demo user is granted this company.
    bool userMayWork;
    int emissionTime; // PARAMETROS.DATA_EMISSAO_RELATORIO; -1: no parameters row
    int splitSides; // PARAMETROS.UTILIZA_DESCLASSIFICACAO_BANDA
    // Stored only when the parameters row is written. The generator's own exit times do not depend
    // on it.
    int maturationDays;
};

// Company 3 is the sparse case: no logo, no parameters row and no grant for the demo user.
inline constexpr std::array<CompanyDef, 3> companies = {{
    {1, "Frigorífico Boi Verde S.A.", "Boi Verde Campo Grande", "12.345.678/0001-90",
     "28.123.456-7", "Rodovia BR-163, km 412", "Campo Grande", "MS", "1234", "BOI VERDE",
     "CAMPO GRANDE", 0x1E6B35, 0xF2E6C8, true, 1, 1, 5},
    {2, "Frigorífico Boi Verde S.A.", "Boi Verde Naviraí", "12.345.678/0002-71", "28.123.457-5",
     "Avenida Industrial, 1500", "Naviraí", "MS", "2468", "BOI VERDE", "NAVIRAI", 0x1B4F8A,
     0xFFFFFF, true, 0, 0, 4},
    {3, "Pantanal Carnes Ltda.", "Pantanal Carnes", "98.765.432/0001-10", "13.456.789-0",
     "Estrada do Frigorífico, s/n", "Cáceres", "MT", "3571", nullptr, nullptr, 0, 0, false, -1, 0,
     0},
}};

struct LineDef
{
    int id;
    int company;
    const char *descricao;
    // Stored as it stands. Whether a line slaughters depends on headDivisor, not on this flag.
    int ativa;
    const char *tipoProcesso;
    const char *sif; // nullptr: null
    const char *localProducao;
    // The quotient is raised to 15 when smaller: with 60 head per day, a divisor of 5 gives 12, so
    // the line gets 15.
    int headDivisor; // 0: no slaughter; 1: headPerDay; n: headPerDay / n
};

// Each company has one line with a nonzero divisor, so a single line fills that company's
// chambers.
inline constexpr std::array<LineDef, 5> lines = {{
    {1, 1, "ABATE BOVINOS - CAMPO GRANDE", 1, "M", "1234", "CAMPO GRANDE-MS", 1},
    {2, 1, "DESOSSA - CAMPO GRANDE", 1, "D", "1234", "CAMPO GRANDE-MS", 0},
    {3, 1, "ABATE BOVINOS - LINHA 2 (DESATIVADA)", 0, "M", "1234", "CAMPO GRANDE-MS", 0},
    {4, 2, "ABATE BOVINOS - NAVIRAÍ", 1, "M", nullptr, nullptr, 4},
    {5, 3, "ABATE BOVINOS - CÁCERES", 1, "M", "3571", "CÁCERES-MT", 5},
}};

struct DestinationDef
{
    int id;
    const char *sigla;
    const char *descricao;
    int prioridade;
    int ativo;
    const char *tipo;
    int maturidadeMaxima; // -1: no requirement
    // In both finish limits, -1 is stored as no limit.
    int acabamentoMinimo;
    int acabamentoMaximo;
    const char *sexo; // nullptr: any
    int exigeRastreabilidade;
    // Hundredths keep the table in whole numbers: 580 is stored as 5.8.
    int phMaximoCentesimos; // -1: no requirement
    int toleranciaAnomalia;
    // The weights add up to 100, so each reads as a percentage: 41 for MI, 18 for CHINA.
    int lotWeight; // share of the slaughter lots sent to it
};

// This is an id, not a position: the MI row sits at index 7.
inline constexpr int MI = 8; // the home market's destination id

inline constexpr std::array<DestinationDef, 11> destinations = {{
    {1, "HILTON", "COTA HILTON - UNIÃO EUROPEIA", 1, 1, "P", 4, 2, 4, "M", 1, 580, 0, 8},
    {2, "UE", "UNIÃO EUROPEIA", 2, 1, "P", -1, 2, 5, nullptr, 1, 580, 0, 14},
    {3, "EUA", "ESTADOS UNIDOS", 3, 1, "P", 6, 2, -1, nullptr, 0, 590, 1, 8},
    {4, "CHINA", "CHINA", 4, 1, "P", 4, 2, -1, nullptr, 0, 600, 1, 18},
    {5, "CHILE", "CHILE", 5, 1, "P", 6, 2, 4, nullptr, 0, 590, 1, 6},
    {6, "HALAL", "PAÍSES ÁRABES - HALAL", 6, 1, "P", 6, 2, -1, nullptr, 0, 600, 1, 5},
    {7, "RUSSIA", "RÚSSIA", 7, 0, "P", -1, -1, -1, nullptr, 0, 620, 1, 0},
    {MI, "MI", "MERCADO INTERNO", 9, 1, "P", -1, -1, -1, nullptr, 0, -1, 2, 41},
    {9, "IRA", "IRÃ", 8, 0, "P", -1, 2, -1, nullptr, 0, 600, 1, 0},
    {10, "CONS", "CONSERVA / INDUSTRIALIZAÇÃO", 10, 1, "I", -1, -1, -1, nullptr, 0, -1, 3, 0},
    {11, "GRAX", "GRAXARIA", 99, 1, "G", -1, -1, -1, nullptr, 0, -1, 3, 0},
}};

struct AnomalyDef
{
    int id;
    const char *descricao;
    int gravidade;
};

// The generator picks from this table with lists of eight weights, one per row in this order. A
// row added here needs a weight in both lists.
inline constexpr std::array<AnomalyDef, 8> anomalies = {{
    {1, "CONTUSÃO LEVE", 1},
    {2, "HEMATOMA SUPERFICIAL", 1},
    {3, "FALHA DE ACABAMENTO", 1},
    {4, "CONTUSÃO PROFUNDA", 2},
    {5, "ABSCESSO", 2},
    {6, "CONTAMINAÇÃO GASTROINTESTINAL", 2},
    {7, "CISTICERCOSE CALCIFICADA", 2},
    {8, "TUBERCULOSE", 3},
}};

inline constexpr std::array<const char *, 12> firstNames
    = {"JOÃO",  "JOSÉ", "ANTÔNIO", "MARIA",     "ANA",    "CARLOS",
       "PAULO", "LUIZ", "PEDRO",   "FRANCISCO", "MARCOS", "RITA"};
inline constexpr std::array<const char *, 12> surnames
    = {"DA SILVA", "DOS SANTOS", "OLIVEIRA", "SOUZA",     "PEREIRA", "LIMA",
       "CARVALHO", "FERREIRA",   "ALMEIDA",  "RODRIGUES", "BARBOSA", "RIBEIRO"};
inline constexpr std::array<const char *, 12> farms
    = {"SANTA FÉ",   "BOA VISTA", "SÃO JOSÉ", "ESPERANÇA",  "TRÊS IRMÃOS",       "PARAÍSO",
       "SANTA RITA", "BOM JESUS", "RECANTO",  "ÁGUA LIMPA", "PORTEIRA VERMELHA", "SÃO BENTO"};
// Name and state travel together, so a purchase order never pairs a town with the wrong state.
struct Town
{
    const char *name;
    const char *uf;
};
// Draws are even over the rows, so the number of towns sets the share of each state: 8 of 13 are
// in MS.
inline constexpr std::array<Town, 13> towns = {{{"CAMPO GRANDE", "MS"},
                                                {"AQUIDAUANA", "MS"},
                                                {"CORUMBÁ", "MS"},
                                                {"TRÊS LAGOAS", "MS"},
                                                {"DOURADOS", "MS"},
                                                {"RIBAS DO RIO PARDO", "MS"},
                                                {"NAVIRAÍ", "MS"},
                                                {"COXIM", "MS"},
                                                {"CÁCERES", "MT"},
                                                {"RONDONÓPOLIS", "MT"},
                                                {"BARRA DO GARÇAS", "MT"},
                                                {"JATAÍ", "GO"},
                                                {"RIO VERDE", "GO"}}};
// Names written on chamber openings. The generator creates no user accounts for them.
inline constexpr std::array<const char *, 3> operators = {"JSILVA", "MSOUZA", "APEREIRA"};

} // namespace r120::devdb::catalogue
