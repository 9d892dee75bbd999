#include "platform/db/sqlite/OracleDialect.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/SqlLexer.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <vector>

namespace r120::db::sqlite {

namespace {

using Kind = SqlTokenKind;

// Words that open or join clauses: never an operand of an expression, so an
// operator next to one of them is not part of a || chain.
bool isClauseWord(const QString &upper)
{
    static const QSet<QString> words = {
        QStringLiteral("ALL"),       QStringLiteral("AND"),      QStringLiteral("ANY"),
        QStringLiteral("AS"),        QStringLiteral("ASC"),      QStringLiteral("BEGIN"),
        QStringLiteral("BETWEEN"),   QStringLiteral("BY"),       QStringLiteral("CONNECT"),
        QStringLiteral("CROSS"),     QStringLiteral("DECLARE"),  QStringLiteral("DELETE"),
        QStringLiteral("DESC"),      QStringLiteral("DISTINCT"), QStringLiteral("ELSE"),
        QStringLiteral("END"),       QStringLiteral("ESCAPE"),   QStringLiteral("EXCEPT"),
        QStringLiteral("EXISTS"),    QStringLiteral("FOR"),      QStringLiteral("FROM"),
        QStringLiteral("FULL"),      QStringLiteral("GROUP"),    QStringLiteral("HAVING"),
        QStringLiteral("IN"),        QStringLiteral("INNER"),    QStringLiteral("INSERT"),
        QStringLiteral("INTERSECT"), QStringLiteral("INTO"),     QStringLiteral("IS"),
        QStringLiteral("JOIN"),      QStringLiteral("LEFT"),     QStringLiteral("LIKE"),
        QStringLiteral("MERGE"),     QStringLiteral("MINUS"),    QStringLiteral("NATURAL"),
        QStringLiteral("NOT"),       QStringLiteral("NULLS"),    QStringLiteral("OF"),
        QStringLiteral("ON"),        QStringLiteral("OR"),       QStringLiteral("ORDER"),
        QStringLiteral("OUTER"),     QStringLiteral("OVER"),     QStringLiteral("PARTITION"),
        QStringLiteral("PRIOR"),     QStringLiteral("RANGE"),    QStringLiteral("RETURNING"),
        QStringLiteral("RIGHT"),     QStringLiteral("ROWS"),     QStringLiteral("SELECT"),
        QStringLiteral("SET"),       QStringLiteral("SOME"),     QStringLiteral("START"),
        QStringLiteral("THEN"),      QStringLiteral("UNION"),    QStringLiteral("UNIQUE"),
        QStringLiteral("UPDATE"),    QStringLiteral("USING"),    QStringLiteral("VALUES"),
        QStringLiteral("WHEN"),      QStringLiteral("WHERE"),    QStringLiteral("WITH"),
    };
    return words.contains(upper);
}

// PL/SQL words that start a statement other than a procedure call.
bool isBlockStatementWord(const QString &upper)
{
    static const QSet<QString> words = {
        QStringLiteral("BEGIN"),     QStringLiteral("CASE"),     QStringLiteral("CLOSE"),
        QStringLiteral("COMMIT"),    QStringLiteral("CONTINUE"), QStringLiteral("DECLARE"),
        QStringLiteral("DELETE"),    QStringLiteral("ELSE"),     QStringLiteral("ELSIF"),
        QStringLiteral("EXCEPTION"), QStringLiteral("EXECUTE"),  QStringLiteral("EXIT"),
        QStringLiteral("FETCH"),     QStringLiteral("FOR"),      QStringLiteral("GOTO"),
        QStringLiteral("IF"),        QStringLiteral("INSERT"),   QStringLiteral("LOCK"),
        QStringLiteral("LOOP"),      QStringLiteral("MERGE"),    QStringLiteral("NULL"),
        QStringLiteral("OPEN"),      QStringLiteral("PRAGMA"),   QStringLiteral("RAISE"),
        QStringLiteral("RETURN"),    QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"),
        QStringLiteral("SELECT"),    QStringLiteral("SET"),      QStringLiteral("UPDATE"),
        QStringLiteral("WHEN"),      QStringLiteral("WHILE"),
    };
    return words.contains(upper);
}

// `text` as an SQL text literal, its quotes doubled.
QString sqlTextLiteral(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''"))
        + QLatin1Char('\'');
}

// A BEGIN block holding something other than procedure calls; `found` says
// what (never the statement's own text).
[[noreturn]] void refuseBlock(const QString &found)
{
    throw DatabaseError(ErrorCategory::Syntax, 0,
                        QStringLiteral("Anonymous blocks on the embedded database may only call "
                                       "procedures; found %1")
                            .arg(found));
}

[[noreturn]] void refuseSetRole()
{
    // Never quote the statement: it carries the role's password.
    throw DatabaseError(ErrorCategory::Syntax, 0,
                        QStringLiteral("Unsupported SET ROLE form on the embedded database: "
                                       "expected SET ROLE <role> [IDENTIFIED BY <password>]"));
}

// Rewrites one statement. Works on the tokens of SqlLexer; the output is the
// input text with only the rewritten tokens replaced.
//
// Positions are token indices. A range is half-open, [begin, end), unless
// its names say `first`/`last` (both included). Every range lies within
// [0, m_count], and `end` never exceeds m_count: a function given an `end`
// looks at nothing from `end` on, so a caller can confine it to the inside
// of a parenthesised group or a CASE.
//
// The grammar read here is the small part of Oracle's that a rewrite needs:
//   segment := unit (binary-operator unit)*      binary-operator: + - * / ||
//   unit    := ('+' | '-')* primary
//   primary := string | number | :parameter | '(' ... ')' | CASE ... END
//            | name ['(' ... ')']                  name: part ('.' part)*
// Anything else (clause words, commas, comparisons, ';') is copied as
// written, and the text between the pieces of a segment, comments included,
// is kept.
class Rewriter
{
public:
    // Tokenises `sql` and pairs its parentheses once: m_match[i] is the ')'
    // closing the '(' at i, or -1 (for an unclosed '(' and every other
    // token). Both `sql` and `context` must outlive the rewriter.
    Rewriter(const QString &sql, const DialectContext &context)
        : m_sql(sql)
        , m_context(context)
        , m_tokens(tokenizeSql(sql))
        , m_count(static_cast<int>(m_tokens.size()))
        , m_match(m_tokens.size(), -1)
    {
        std::vector<int> open;
        for (int i = 0; i < m_count; ++i) {
            if (isOp(i, "(")) {
                open.push_back(i);
            } else if (isOp(i, ")") && !open.empty()) {
                m_match[static_cast<size_t>(open.back())] = i;
                open.pop_back();
            }
        }
        Q_ASSERT(m_match.size() == m_tokens.size());
    }

    // The statement as SQLite reads it: the forms of the header's list, with
    // the BEGIN block, SET ROLE and FROM-less DELETE told apart by their
    // first word. Raises as adaptOracleSql() says.
    AdaptedSql adapt() const
    {
        checkTerminated();
        const int first = next(0, m_count);
        if (first >= m_count)
            return {m_sql, false};
        if (isWord(first, "BEGIN"))
            return adaptBlock(first);
        if (isWord(first, "SET")) {
            const int role = next(first + 1, m_count);
            if (isWord(role, "ROLE"))
                return adaptSetRole(role);
        }
        if (isWord(first, "DELETE")) {
            // Oracle lets FROM be left out; SQLite does not.
            const int target = next(first + 1, m_count);
            if (target < m_count && !isWord(target, "FROM") && isNamePart(target)) {
                return {rewriteRange(0, target) + QStringLiteral("FROM ")
                            + rewriteRange(target, m_count),
                        false};
            }
        }
        return {rewriteRange(0, m_count), false};
    }

private:
    // An operand of an expression: optional signs, then a primary
    // [primary, last]. first <= primary <= last; [first, primary) holds only
    // the signs and the trivia between them.
    struct Unit
    {
        int first = -1;
        int primary = -1;
        int last = -1;
    };

    // Operands joined by + - * / || (ops[k] joins units[k] and units[k + 1]):
    // empty, or ops.size() == units.size() - 1, in the order of the text.
    struct Segment
    {
        std::vector<Unit> units;
        std::vector<int> ops;
    };

    const SqlToken &token(int i) const
    {
        Q_ASSERT(i >= 0 && i < m_count);
        return m_tokens[static_cast<size_t>(i)];
    }
    QString raw(int i) const { return token(i).text(m_sql).toString(); }

    // Raw text of the tokens [from, to), trivia included; empty when the
    // range is.
    QString rawRange(int from, int to) const
    {
        if (from >= to)
            return QString();
        const int begin = token(from).begin;
        const SqlToken &last = token(to - 1);
        return m_sql.mid(begin, last.begin + last.length - begin);
    }

    bool isTrivia(int i) const { return token(i).isTrivia(); }

    // First significant token at or after i, or `end`.
    int next(int i, int end) const
    {
        Q_ASSERT(end <= m_count);
        while (i < end && isTrivia(i))
            ++i;
        return i;
    }

    // Last significant token at or before i, or -1 (i may be -1 itself).
    int previous(int i) const
    {
        while (i >= 0 && isTrivia(i))
            --i;
        return i;
    }

    // Whether the token at i is the operator `op`; false for an i outside
    // the statement, so that callers may probe before its start or past its
    // end.
    bool isOp(int i, const char *op) const
    {
        return i >= 0 && i < m_count && token(i).kind == Kind::Operator
            && token(i).text(m_sql) == QLatin1String(op);
    }

    // Whether the token at i is the plain (unquoted) word `word`, in any
    // letter case; false for an i outside the statement.
    bool isWord(int i, const char *word) const
    {
        return i >= 0 && i < m_count && token(i).kind == Kind::Identifier
            && token(i).text(m_sql).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // A part of a dotted name: a plain or a quoted identifier. i must lie
    // in the statement.
    bool isNamePart(int i) const
    {
        return token(i).kind == Kind::Identifier || token(i).kind == Kind::QuotedIdentifier;
    }

    // An operator that joins two units of a segment.
    bool isBinaryOperator(int i) const
    {
        return isOp(i, "+") || isOp(i, "-") || isOp(i, "*") || isOp(i, "/") || isOp(i, "||");
    }

    // The ')' closing the '(' at i when it lies before `end`; -1 when i is
    // no '(' or its group is unclosed or runs past `end`.
    int matchingParen(int i, int end) const
    {
        if (!isOp(i, "("))
            return -1;
        const int close = m_match[static_cast<size_t>(i)];
        Q_ASSERT(close < 0 || (close > i && isOp(close, ")")));
        return close < end ? close : -1;
    }

    // Last token of the dotted name starting at i (parts written next to
    // their dots).
    // i must be a name part; the result is i or a later name part, an even
    // number of tokens after it.
    int nameEnd(int i, int end) const
    {
        Q_ASSERT(i < end && isNamePart(i));
        while (i + 2 < end && isOp(i + 1, ".") && isNamePart(i + 2))
            i += 2;
        return i;
    }

    // The name's parts as the server compares them: plain words in upper
    // case, quoted ones as written.
    // [first, last] is a dotted name as nameEnd() finds it.
    QString qualifiedName(int first, int last) const
    {
        Q_ASSERT(first <= last && (last - first) % 2 == 0);
        QStringList parts;
        for (int i = first; i <= last; i += 2) {
            const QString text = raw(i);
            parts << (token(i).kind == Kind::QuotedIdentifier ? text.mid(1, text.size() - 2)
                                                              : text.toUpper());
        }
        return parts.join(QLatin1Char('.'));
    }

    // The END that closes the CASE at i, or -1 when none does before `end`.
    // CASEs nest; an END inside parentheses belongs to them.
    int caseEnd(int i, int end) const
    {
        Q_ASSERT(isWord(i, "CASE"));
        int depth = 1;
        for (int j = i + 1; j < end; ++j) {
            const int close = matchingParen(j, end);
            if (close >= 0) {
                j = close;
            } else if (isWord(j, "CASE")) {
                ++depth;
            } else if (isWord(j, "END") && --depth == 0) {
                return j;
            }
        }
        return -1;
    }

    // Reads the primary that starts at the significant token p (< end):
    // a literal or parameter (one token), a parenthesised group, a CASE up
    // to its END, or a dotted name with the argument list that follows it.
    // Sets *last to its last token (< end) and returns true; returns false,
    // leaving *last unspecified, when p starts no primary: a clause word, a
    // lone operator, an unclosed group or CASE, a comma. A clause word is
    // never a name here: `a || b FROM t` must end the chain at b.
    bool parsePrimary(int p, int end, int *last) const
    {
        Q_ASSERT(p < end && !isTrivia(p));
        switch (token(p).kind) {
        case Kind::String:
        case Kind::Number:
        case Kind::Parameter:
            *last = p;
            return true;
        case Kind::Operator:
            *last = matchingParen(p, end);
            return *last >= 0;
        case Kind::Identifier:
            if (isWord(p, "CASE")) {
                *last = caseEnd(p, end);
                return *last >= 0;
            }
            if (isClauseWord(raw(p).toUpper()))
                return false;
            Q_FALLTHROUGH();
        case Kind::QuotedIdentifier: {
            const int name = nameEnd(p, end);
            const int args = next(name + 1, end);
            const int close = args < end ? matchingParen(args, end) : -1;
            *last = close >= 0 ? close : name;
            return true;
        }
        default:
            return false;
        }
    }

    // Reads a unit from the first significant token at or after pos:
    // leading signs, then a primary. True with *unit filled (its `last`
    // before `end`); false, *unit untouched, when no primary follows.
    bool parseUnit(int pos, int end, Unit *unit) const
    {
        const int first = next(pos, end);
        int p = first;
        while (p < end && (isOp(p, "+") || isOp(p, "-")))
            p = next(p + 1, end);
        int last = -1;
        if (p >= end || !parsePrimary(p, end, &last))
            return false;
        Q_ASSERT(first <= p && p <= last && last < end);
        *unit = Unit {first, p, last};
        return true;
    }

    // The longest segment starting at the first significant token at or
    // after i; empty when no unit starts there. It ends before `end`, at the
    // first token that neither joins nor continues it.
    Segment parseSegment(int i, int end) const
    {
        Segment segment;
        Unit unit;
        if (!parseUnit(i, end, &unit))
            return segment;
        segment.units.push_back(unit);
        for (;;) {
            const int op = next(unit.last + 1, end);
            if (op >= end || !isBinaryOperator(op) || !parseUnit(op + 1, end, &unit))
                break;
            segment.ops.push_back(op);
            segment.units.push_back(unit);
        }
        Q_ASSERT(segment.ops.size() + 1 == segment.units.size());
        return segment;
    }

    // The tokens [begin, end) rewritten: each segment through
    // rewriteSegment(), every other token (trivia, clause words, commas)
    // as written. Every token of the range is in the output exactly once,
    // rewritten or not.
    QString rewriteRange(int begin, int end) const
    {
        Q_ASSERT(begin >= 0 && end <= m_count);
        QString out;
        int i = begin;
        while (i < end) {
            if (isTrivia(i)) {
                out += raw(i++);
                continue;
            }
            const Segment segment = parseSegment(i, end);
            if (segment.units.empty()) {
                out += raw(i++);
                continue;
            }
            out += rewriteSegment(segment);
            Q_ASSERT(segment.units.back().last >= i); // progress
            i = segment.units.back().last + 1;
        }
        return out;
    }

    // Units [from, to] of the segment, each rewritten, with the text
    // between them (operators, blanks, comments) as written.
    QString rewriteUnits(const Segment &segment, size_t from, size_t to) const
    {
        Q_ASSERT(from <= to && to < segment.units.size());
        QString out = rewriteUnit(segment.units[from]);
        for (size_t k = from; k < to; ++k) {
            out += rawRange(segment.units[k].last + 1, segment.units[k + 1].first);
            out += rewriteUnit(segment.units[k + 1]);
        }
        return out;
    }

    // Oracle gives + - || one precedence, left to right, and * / a higher
    // one: `a + b || c` is (a + b) || c, `a || b * c` is a || (b * c).
    // The segment is cut into terms (runs joined by * or /); each run of
    // terms joined by || becomes one ORA_CONCAT(...), whose result joins the
    // next term by + or - as written. A segment without || is its units
    // rewritten, the operators kept. `segment` is not empty.
    QString rewriteSegment(const Segment &segment) const
    {
        Q_ASSERT(!segment.units.empty() && segment.ops.size() + 1 == segment.units.size());
        const size_t units = segment.units.size();
        bool concatenates = false;
        for (int op : segment.ops)
            concatenates = concatenates || isOp(op, "||");
        if (!concatenates)
            return rewriteUnits(segment, 0, units - 1);

        // Terms: runs of units joined by * or /.
        struct Term
        {
            size_t from, to;
        };
        std::vector<Term> terms;
        std::vector<int> termOps;
        size_t start = 0;
        for (size_t k = 0; k < segment.ops.size(); ++k) {
            const int op = segment.ops[k];
            if (isOp(op, "*") || isOp(op, "/"))
                continue;
            terms.push_back({start, k});
            termOps.push_back(op);
            start = k + 1;
        }
        terms.push_back({start, units - 1});
        Q_ASSERT(termOps.size() + 1 == terms.size());

        QString acc = rewriteUnits(segment, terms[0].from, terms[0].to);
        QString concatArgs;
        bool inConcat = false;
        for (size_t t = 1; t < terms.size(); ++t) {
            const int op = termOps[t - 1];
            const Unit &left = segment.units[terms[t - 1].to];
            const Unit &right = segment.units[terms[t].from];
            QString before = rawRange(left.last + 1, op);
            const QString after = rawRange(op + 1, right.first);
            const QString term = rewriteUnits(segment, terms[t].from, terms[t].to);
            if (isOp(op, "||")) {
                if (!inConcat) {
                    concatArgs = acc;
                    inConcat = true;
                }
                // "a || b" reads "a, b"; a line break or comment before the
                // operator stays.
                if (before.trimmed().isEmpty() && !before.contains(QLatin1Char('\n')))
                    before.clear();
                concatArgs += before + QLatin1Char(',') + after + term;
            } else {
                if (inConcat) {
                    acc = QStringLiteral("ORA_CONCAT(") + concatArgs + QLatin1Char(')');
                    inConcat = false;
                }
                acc += before + raw(op) + after + term;
            }
        }
        if (inConcat)
            acc = QStringLiteral("ORA_CONCAT(") + concatArgs + QLatin1Char(')');
        return acc;
    }

    // The unit's signs as written, then its primary rewritten.
    QString rewriteUnit(const Unit &unit) const
    {
        return rawRange(unit.first, unit.primary) + rewritePrimary(unit.primary, unit.last);
    }

    // The primary [p, last], as parsePrimary() found it, rewritten: a text
    // literal through rewriteString(), the inside of a group, a CASE or an
    // argument list through rewriteRange(), a name through rewriteName().
    QString rewritePrimary(int p, int last) const
    {
        Q_ASSERT(p <= last && last < m_count);
        switch (token(p).kind) {
        case Kind::String:
            return rewriteString(p);
        case Kind::Number:
        case Kind::Parameter:
            return raw(p);
        case Kind::Operator: // a parenthesised group
            return raw(p) + rewriteRange(p + 1, last) + raw(last);
        default:
            break;
        }
        if (isWord(p, "CASE"))
            return raw(p) + rewriteRange(p + 1, last) + raw(last);
        const int name = nameEnd(p, last + 1);
        if (name == last)
            return rewriteName(p, name, false);
        const int open = next(name + 1, last);
        Q_ASSERT(isOp(open, "(") && m_match[static_cast<size_t>(open)] == last);
        return rewriteName(p, name, true) + rawRange(name + 1, open) + raw(open)
            + rewriteRange(open + 1, last) + raw(last);
    }

    // The text literal at i as SQLite must read it: q'[...]' quoting
    // undone, Oracle's empty text as NULL, and a date written as text
    // (dd/mm/yyyy) next to a column given the meaning the comparison has on
    // Oracle through the context's function. Any other literal as written.
    QString rewriteString(int i) const
    {
        Q_ASSERT(token(i).kind == Kind::String);
        const QString text = raw(i);
        if (text.startsWith(QLatin1Char('q'), Qt::CaseInsensitive)) {
            // q'[...]' is Oracle's; SQLite reads the same text written plainly.
            const QString content = text.mid(3, text.size() - 5);
            return content.isEmpty() ? QStringLiteral("NULL") : sqlTextLiteral(content);
        }
        // Oracle's empty text is null.
        if (text == QLatin1String("''"))
            return QStringLiteral("NULL");
        // Only a text written as a date (dd/mm/yyyy) can mean something else
        // next to a column; any other text stays a plain literal (and keeps
        // the column's index usable).
        static const QRegularExpression dateText(QStringLiteral("^'\\d\\d/\\d\\d/\\d\\d\\d\\d'$"));
        if (!dateText.match(text).hasMatch())
            return text;
        const QString column = comparedColumn(i);
        if (column.isEmpty())
            return text;
        return m_context.comparedTextFunction + QLatin1Char('(') + text + QStringLiteral(", ")
            + column + QLatin1Char(')');
    }

    // One of Oracle's comparison operators; false outside the statement.
    bool isComparison(int i) const
    {
        for (const char *op : {"=", "<>", "!=", "^=", "<", "<=", ">", ">="}) {
            if (isOp(i, op))
                return true;
        }
        return false;
    }

    // The column name (as written, rewritten like any name) that the text
    // literal at i is compared with, directly on either side of the
    // comparison; empty when there is none or no function to give the text
    // its meaning.
    QString comparedColumn(int i) const
    {
        Q_ASSERT(token(i).kind == Kind::String);
        if (m_context.comparedTextFunction.isEmpty())
            return QString();
        const int before = previous(i - 1);
        if (isComparison(before)) {
            int last = previous(before - 1);
            if (last < 0 || !isNamePart(last))
                return QString();
            int first = last;
            while (isOp(first - 1, ".") && first - 2 >= 0 && isNamePart(first - 2))
                first -= 2;
            const int ahead = previous(first - 1);
            // a call's name or a qualified routine is no column
            if (ahead >= 0 && isOp(ahead, "."))
                return QString();
            return rewriteName(first, last, false);
        }
        const int after = next(i + 1, m_count);
        if (!isComparison(after))
            return QString();
        const int first = next(after + 1, m_count);
        if (first >= m_count || !isNamePart(first))
            return QString();
        const int last = nameEnd(first, m_count);
        if (isOp(next(last + 1, m_count), "(") || isOp(next(last + 1, m_count), "."))
            return QString(); // a function call
        return rewriteName(first, last, false);
    }

    // The dotted name [first, last] as SQLite must read it. A qualified
    // name is a routine of the context (its SQL function, with "()" added
    // when not `called` with arguments), a redirected table, or stays as
    // written. A single plain word SYSDATE or USER, uncalled and neither an
    // alias (after AS) nor a column (after a dot), becomes a call. Quoted
    // names and other words stay as written.
    QString rewriteName(int first, int last, bool called) const
    {
        Q_ASSERT(first <= last && (last - first) % 2 == 0 && isNamePart(first));
        const QString text = rawRange(first, last + 1);
        if (last > first) {
            const QString key = qualifiedName(first, last);
            if (m_context.routines.contains(key))
                return sqlFunctionName(key) + (called ? QString() : QStringLiteral("()"));
            const auto redirect = m_context.tableRedirects.constFind(key);
            if (redirect != m_context.tableRedirects.constEnd())
                return redirect.value();
            return text;
        }
        if (called || token(first).kind != Kind::Identifier)
            return text;
        const int before = previous(first - 1);
        if (isWord(before, "AS") || isOp(before, "."))
            return text; // an alias or a column named so
        if (isWord(first, "SYSDATE") || isWord(first, "USER"))
            return text + QStringLiteral("()");
        return text;
    }

    // Raises for the first unterminated literal, quoted identifier or
    // comment, naming where it starts; the rewrite never sees one.
    void checkTerminated() const
    {
        for (const SqlToken &t : m_tokens) {
            if (!t.unterminated)
                continue;
            int code = 1756;
            QString what = QStringLiteral("quoted string not properly terminated");
            if (t.kind == Kind::QuotedIdentifier) {
                code = 1740;
                what = QStringLiteral("missing double quote in identifier");
            } else if (t.kind == Kind::BlockComment) {
                code = 1742;
                what = QStringLiteral("comment not properly terminated");
            }
            const QStringView before = QStringView(m_sql).left(t.begin);
            const int line = static_cast<int>(before.count(QLatin1Char('\n'))) + 1;
            const int column = t.begin - static_cast<int>(before.lastIndexOf(QLatin1Char('\n')));
            throw DatabaseError(
                ErrorCategory::Syntax, code,
                DatabaseError::oracleText(code,
                                          QStringLiteral("%1 (it starts at line %2, column %3, "
                                                         "offset %4)")
                                              .arg(what)
                                              .arg(line)
                                              .arg(column)
                                              .arg(t.begin)));
        }
    }

    // BEGIN call; call(args); END;  ->  SELECT f(), f(args)
    // The block at `begin` (its BEGIN) must hold only procedure calls, each
    // ended by ';', and nothing may follow its END but one ';'. Arguments
    // are rewritten like any expression. Raises through refuseBlock().
    AdaptedSql adaptBlock(int begin) const
    {
        Q_ASSERT(isWord(begin, "BEGIN"));
        QStringList calls;
        int i = next(begin + 1, m_count);
        for (;;) {
            if (i >= m_count)
                refuseBlock(QStringLiteral("no END closing the block"));
            if (isWord(i, "END")) {
                int after = next(i + 1, m_count);
                if (isOp(after, ";"))
                    after = next(after + 1, m_count);
                if (after < m_count)
                    refuseBlock(QStringLiteral("text after the END of the block"));
                break;
            }
            const bool plainWord = token(i).kind == Kind::Identifier;
            if (plainWord && isBlockStatementWord(raw(i).toUpper())) {
                refuseBlock(QStringLiteral("a statement starting with %1").arg(raw(i).toUpper()));
            }
            if (!isNamePart(i))
                refuseBlock(QStringLiteral("a statement that is not a procedure call"));
            const int name = nameEnd(i, m_count);
            QString call = sqlFunctionName(qualifiedName(i, name));
            int after = next(name + 1, m_count);
            const int close = after < m_count ? matchingParen(after, m_count) : -1;
            if (close >= 0) {
                call += QLatin1Char('(') + rewriteRange(after + 1, close) + QLatin1Char(')');
                after = next(close + 1, m_count);
            } else {
                call += QStringLiteral("()");
            }
            if (!isOp(after, ";")) {
                refuseBlock(isOp(after, ":=") ? QStringLiteral("an assignment")
                                              : QStringLiteral("a statement that is not a "
                                                               "procedure call"));
            }
            calls << call;
            i = next(after + 1, m_count);
        }
        if (calls.isEmpty())
            refuseBlock(QStringLiteral("an empty block"));
        return {QStringLiteral("SELECT ") + calls.join(QStringLiteral(", ")), false};
    }

    // SET ROLE role [IDENTIFIED BY password]  ->  SELECT SET_ROLE('ROLE', 'password')
    // `roleWord` is the ROLE after SET. A plain role name is upper-cased as
    // Oracle does, a quoted one kept; the password is kept as written
    // (NULL without IDENTIFIED BY). The result is marked sensitive. Any
    // other form raises through refuseSetRole(), which quotes nothing.
    AdaptedSql adaptSetRole(int roleWord) const
    {
        Q_ASSERT(isWord(roleWord, "ROLE"));
        auto nameText = [this](int i) {
            const QString text = raw(i);
            return token(i).kind == Kind::QuotedIdentifier ? text.mid(1, text.size() - 2) : text;
        };
        const int role = next(roleWord + 1, m_count);
        if (role >= m_count || !isNamePart(role) || isWord(role, "NONE") || isWord(role, "ALL")
            || isWord(role, "IDENTIFIED"))
            refuseSetRole();
        const QString roleName
            = token(role).kind == Kind::Identifier ? raw(role).toUpper() : nameText(role);
        QString password = QStringLiteral("NULL");
        int i = next(role + 1, m_count);
        if (isWord(i, "IDENTIFIED")) {
            const int by = next(i + 1, m_count);
            const int secret = next(by + 1, m_count);
            if (!isWord(by, "BY") || secret >= m_count || !isNamePart(secret))
                refuseSetRole();
            password = sqlTextLiteral(nameText(secret));
            i = next(secret + 1, m_count);
        }
        if (isOp(i, ";"))
            i = next(i + 1, m_count);
        if (i < m_count)
            refuseSetRole();
        return {QStringLiteral("SELECT SET_ROLE(%1, %2)").arg(sqlTextLiteral(roleName), password),
                true};
    }

    const QString &m_sql;
    const DialectContext &m_context;
    std::vector<SqlToken> m_tokens;
    int m_count;
    std::vector<int> m_match; // the ')' closing each '(' ; -1 elsewhere
};

} // namespace

AdaptedSql adaptOracleSql(const QString &oracleSql, const DialectContext &context)
{
    return Rewriter(oracleSql, context).adapt();
}

} // namespace r120::db::sqlite
