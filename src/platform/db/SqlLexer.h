#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace r120::db {

// Token-aware view of an Oracle SQL text: what is a literal, a quoted
// identifier, a comment or a bind parameter. The parameter parser and the
// dialect rewrite both walk these tokens, so neither ever touches the inside
// of a literal or a comment.
enum class SqlTokenKind {
    Whitespace,
    LineComment, // -- to end of line
    BlockComment, // /* ... */
    Identifier, // plain word, keyword included
    QuotedIdentifier, // "Name"
    String, // 'text' with '' inside, or q'[...]'
    Number,
    Parameter, // :name or :1 (text includes the colon)
    Operator, // punctuation and operators: ( ) , . ; || <= ...
};

struct SqlToken
{
    SqlTokenKind kind;
    int begin;
    int length;
    bool unterminated = false; // a literal, quoted identifier or comment left open

    QStringView text(const QString &sql) const { return QStringView(sql).mid(begin, length); }
    bool isTrivia() const
    {
        return kind == SqlTokenKind::Whitespace || kind == SqlTokenKind::LineComment
            || kind == SqlTokenKind::BlockComment;
    }
};

std::vector<SqlToken> tokenizeSql(const QString &sql);

// True when the identifier token equals `word` without regard to case.
bool tokenIs(const QString &sql, const SqlToken &token, QStringView word);

} // namespace r120::db
