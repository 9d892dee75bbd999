#pragma once

#include <QString>
#include <QStringList>

namespace r120::search {

// How a search word meets the column: both sides in upper case, both in
// lower case, or as typed.
enum class CaseMode { Maiusculas, Minusculas, Identico };

// The comparison part of a search condition and the text the statement
// binds for it.
struct TPredicado
{
    QString comparacao; // LIKE, =, <, <=, >, >=, <>
    QString valor;
};

// A search condition ready for a statement: its line and the parameter
// that carries the search word.
struct TCondicaoPesquisa
{
    QString linha; // WHERE <column expression> <comparison> :<parametro>
    QString parametro;
    QString valor;
};

// The search rules the record search dialog and the multi-select filter
// dialog share: the operators, the case modes, the condition line and the
// markers by which a statement is edited. A search word never becomes part
// of a statement's text: it is always bound to a parameter whose name is
// chosen so that it cannot clash with the caller's own parameters.
class SearchRules
{
public:
    static constexpr const char *MarcadorWhere = "/* Clausula WHERE */";
    static constexpr const char *MarcadorOrderBy = "/* Clausula ORDER BY */";

    // The nine operators, in the order the operator lists offer them.
    static const QStringList &operadores();

    // The word without leading and trailing blanks and control characters.
    static QString textoLimpo(const QString &palavra);

    // Comparison and bound value for an operator of operadores() and a
    // search word; an unknown operator is an error.
    static TPredicado Predicado(const QString &operador, const QString &valor);

    // The word as the dialog converts it for a case mode: only the letters
    // a to z and A to Z change; accented letters keep their case.
    static QString converterPalavra(const QString &palavra, CaseMode modo);

    // A name as a double-quoted identifier, inner quotation marks doubled.
    static QString identificador(const QString &nome);

    // The condition on column `coluna` for the word, to stand in
    // `statement` (whose parameters the placeholder avoids).
    static TCondicaoPesquisa condicao(const QString &coluna, CaseMode modo, const QString &operador,
                                      const QString &palavra, const QStringList &statement);

    // Index of the last line containing `marcador`; -1 when none does.
    static int ultimaLinhaCom(const QStringList &linhas, const QString &marcador);

    // Replaces the lines from the last WHERE marker up to, not including,
    // the last ORDER BY marker by the WHERE marker and `linhaCondicao`.
    // Raises an error when the statement lacks a marker.
    static void substituirCondicao(QStringList &linhas, const QString &linhaCondicao);
};

} // namespace r120::search
