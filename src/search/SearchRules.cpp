/*
 * Turns the user's choice of column, operator, case option and word into a parameterised WHERE
 * line, and splices that line into a statement kept as a list of lines. condicao() does the
 * assembly: it quotes the column, converts the word, has Predicado() trim it and add wildcards,
 * and picks a free parameter name. substituirCondicao() then puts the line between the two marker
 * comments, which stay in the text so that the next search can replace it again. The functions
 * keep no state between calls.
 */
#include "search/SearchRules.h"

#include "platform/db/Params.h"
#include "platform/ui/Error.h"

namespace r120::search {

// The order matters beyond display: Predicado() takes position 3 and later as plain comparison
// signs, so a new word operator belongs before "=" and needs its own branch there.
const QStringList &SearchRules::operadores()
{
    static const QStringList list {
        QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
        QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
        QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
    return list;
}

QString SearchRules::textoLimpo(const QString &palavra)
{
    // Blanks and control characters are every code up to the space.
    int begin = 0;
    int end = palavra.size();
    while (begin < end && palavra.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && palavra.at(end - 1).unicode() <= 0x20)
        --end;
    return palavra.mid(begin, end - begin);
}

// The word is trimmed first, so " ana " gives "ana%" for Iniciado, "%ana" for Finalizado and
// "%ana%" for Contendo. With "<=" it stays "ana" and the operator itself is the comparison.
TPredicado SearchRules::Predicado(const QString &operador, const QString &valor)
{
    const QString v = textoLimpo(valor);
    const QChar percent = QLatin1Char('%');
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE"), v + percent};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE"), percent + v};
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE"), percent + v + percent};
    // An unknown operator has index -1 and falls through to the error, so only listed signs can
    // reach the statement's text.
    if (operadores().indexOf(operador) >= 3)
        return {operador, v};
    throw ui::Error(QStringLiteral("Operador de pesquisa inválido: \"%1\".").arg(operador));
}

QString SearchRules::converterPalavra(const QString &palavra, CaseMode modo)
{
    if (modo == CaseMode::Identico)
        return palavra;
    QString out = palavra;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (modo == CaseMode::Maiusculas && u >= 'a' && u <= 'z')
            c = QChar(u - 'a' + 'A');
        else if (modo == CaseMode::Minusculas && u >= 'A' && u <= 'Z')
            c = QChar(u - 'A' + 'a');
    }
    return out;
}

QString SearchRules::identificador(const QString &nome)
{
    QString inner = nome;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

TCondicaoPesquisa SearchRules::condicao(const QString &coluna, CaseMode modo,
                                        const QString &operador, const QString &palavra,
                                        const QStringList &statement)
{
    if (coluna.isEmpty())
        throw ui::Error(QStringLiteral("Escolha a coluna da pesquisa."));

    // The placeholder's name must be none of the statement's parameters.
    const QStringList used = db::parameterNames(statement.join(QLatin1Char('\n')));
    QString parametro = QStringLiteral("PALAVRA_PESQUISA");
    // Names are compared without regard to case. If PALAVRA_PESQUISA and PALAVRA_PESQUISA_1 are
    // taken, the result is PALAVRA_PESQUISA_2.
    for (int n = 1; used.contains(parametro, Qt::CaseInsensitive); ++n)
        parametro = QStringLiteral("PALAVRA_PESQUISA_%1").arg(n);

    QString expressao = identificador(coluna);
    if (modo == CaseMode::Maiusculas)
        expressao = QStringLiteral("UPPER(%1)").arg(expressao);
    else if (modo == CaseMode::Minusculas)
        expressao = QStringLiteral("LOWER(%1)").arg(expressao);

    const TPredicado p = Predicado(operador, converterPalavra(palavra, modo));
    TCondicaoPesquisa c;
    // The three-argument arg() replaces all places in one pass, so a "%2" inside a column name is
    // left alone.
    c.linha = QStringLiteral("WHERE %1 %2 :%3").arg(expressao, p.comparacao, parametro);
    c.parametro = parametro;
    c.valor = p.valor;
    return c;
}

int SearchRules::ultimaLinhaCom(const QStringList &linhas, const QString &marcador)
{
    for (int i = linhas.size() - 1; i >= 0; --i) {
        if (linhas.at(i).contains(marcador))
            return i;
    }
    return -1;
}

void SearchRules::substituirCondicao(QStringList &linhas, const QString &linhaCondicao)
{
    const int where = ultimaLinhaCom(linhas, QLatin1String(MarcadorWhere));
    const int orderBy = ultimaLinhaCom(linhas, QLatin1String(MarcadorOrderBy));
    // A missing ORDER BY marker gives -1, which is below where, so this one test covers both
    // missing markers and a wrong order.
    if (where < 0 || orderBy < where)
        throw ui::Error(QStringLiteral("A instrução da pesquisa perdeu suas marcas de cláusula."));
    linhas.erase(linhas.begin() + where, linhas.begin() + orderBy);
    linhas.insert(where, QLatin1String(MarcadorWhere));
    linhas.insert(where + 1, linhaCondicao);
}

} // namespace r120::search
