/*
 * Cuts an SQL text into tokens in one pass from left to right, choosing the kind from the current
 * character and the one after it. Every pass of the loop consumes at least one character and
 * pushes one token, so the tokens cover the text without gaps and in order. They hold offsets
 * rather than text, so they must be read against the same string. Nothing is rejected: a construct
 * left open runs to the end of the text and is marked unterminated.
 */
#include "platform/db/SqlLexer.h"

namespace r120::db {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')
        || c == QLatin1Char('#');
}

// Closing delimiter of Oracle's alternative quoting q'<open>...<close>'.
QChar closingQuoteDelimiter(QChar open)
{
    // Only the four brackets have a different closing partner; any other character closes itself,
    // as in q'!text!'.
    switch (open.unicode()) {
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    case '(':
        return QLatin1Char(')');
    case '<':
        return QLatin1Char('>');
    default:
        return open;
    }
}

} // namespace

std::vector<SqlToken> tokenizeSql(const QString &sql)
{
    std::vector<SqlToken> tokens;
    const int n = sql.size();
    int i = 0;
    auto push = [&](SqlTokenKind kind, int begin, int end, bool open = false) {
        tokens.push_back(SqlToken {kind, begin, end - begin, open});
    };
    while (i < n) {
        const int start = i;
        const QChar c = sql.at(i);
        // A null character stands in at the end of the text, so the two-character tests below
        // simply fail there.
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            push(SqlTokenKind::Whitespace, start, i);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // Stops before the line break, which becomes part of the following whitespace token.
            while (i < n && sql.at(i) != QLatin1Char('\n') && sql.at(i) != QLatin1Char('\r'))
                ++i;
            push(SqlTokenKind::LineComment, start, i);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            push(SqlTokenKind::BlockComment, start, i, close < 0);
        } else if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && next == QLatin1Char('\'')
                   && i + 2 < n) {
            // This branch has to come before the identifier one, which would take the q as a word
            // and end the literal at the first inner quote.
            const QChar close = closingQuoteDelimiter(sql.at(i + 2));
            int j = i + 3;
            bool closed = false;
            for (; j + 1 < n; ++j) {
                // Only the delimiter directly followed by a quote closes the literal. In q'[it's]'
                // the quote at 5 is passed over, "]'" is found at 7, and i moves on to 9.
                if (sql.at(j) == close && sql.at(j + 1) == QLatin1Char('\'')) {
                    closed = true;
                    break;
                }
            }
            i = closed ? j + 2 : n;
            push(SqlTokenKind::String, start, i, !closed);
        } else if (c == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (sql.at(i) == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the literal, so both are
                    // skipped: 'it''s' stays a single token of 7 characters.
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            push(SqlTokenKind::String, start, i, !closed);
        } else if (c == QLatin1Char('"')) {
            const int close = sql.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? n : close + 1;
            push(SqlTokenKind::QuotedIdentifier, start, i, close < 0);
        } else if (c == QLatin1Char(':') && i + 1 < n && (isIdentStart(next) || next.isDigit())) {
            // The branch needs a letter, underscore or digit after the colon; ":=" therefore falls
            // through to the operators, and a lone ":" becomes an operator of its own.
            i += 1;
            while (i < n && isIdentPart(sql.at(i)))
                ++i;
            push(SqlTokenKind::Parameter, start, i);
        } else if (isIdentStart(c)) {
            while (i < n && isIdentPart(sql.at(i)))
                ++i;
            push(SqlTokenKind::Identifier, start, i);
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            while (i < n && (sql.at(i).isDigit() || sql.at(i) == QLatin1Char('.')))
                ++i;
            if (i < n && (sql.at(i) == QLatin1Char('e') || sql.at(i) == QLatin1Char('E'))) {
                // Looks ahead with j and takes the exponent only if a digit follows: "1.5e-3" is
                // one number, but "2em" gives the number "2" and the identifier "em".
                int j = i + 1;
                if (j < n && (sql.at(j) == QLatin1Char('+') || sql.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && sql.at(j).isDigit()) {
                    i = j;
                    while (i < n && sql.at(i).isDigit())
                        ++i;
                }
            }
            push(SqlTokenKind::Number, start, i);
        } else {
            static const char *const twoChar[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>", "^="};
            // An unlisted character becomes a one-character operator, which keeps the loop moving
            // on any input.
            int len = 1;
            for (const char *op : twoChar) {
                if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1])) {
                    len = 2;
                    break;
                }
            }
            i += len;
            push(SqlTokenKind::Operator, start, i);
        }
    }
    return tokens;
}

bool tokenIs(const QString &sql, const SqlToken &token, QStringView word)
{
    // A quoted "select" does not match the word select, since its kind is QuotedIdentifier.
    return token.kind == SqlTokenKind::Identifier
        && token.text(sql).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace r120::db
