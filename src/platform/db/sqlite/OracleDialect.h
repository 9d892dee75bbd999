#pragma once

#include "platform/db/sqlite/EmbeddedServer.h"

#include <QString>

namespace r120::db::sqlite {

// An Oracle statement adapted so that SQLite parses it and, with the
// functions of OracleFunctions.h, means the same.
struct AdaptedSql
{
    QString sql;
    // The text carries a secret (a role password): it must never appear in
    // an error message or a log.
    bool sensitive = false;
};

// Token-aware rewrite of the forms SQLite cannot parse; nothing inside a
// string literal, a quoted identifier or a comment is ever changed, and the
// text around a rewrite stays as written.
//  - SYSDATE, USER (bare words)          -> SYSDATE(), USER()
//  - schema.package.routine / schema.routine named in the context, with or
//    without arguments                   -> KORVA__PKG_KORVA__GET_EMPRESA(...)
//  - tables named in tableRedirects       -> their redirect
//  - DELETE table WHERE                   -> DELETE FROM table WHERE
//  - BEGIN call; call(args); END;         -> SELECT f(), f(args)
//  - SET ROLE name IDENTIFIED BY password -> SELECT SET_ROLE('NAME', 'password')
//  - a || b || c                          -> ORA_CONCAT(a, b, c) (NULL is empty);
//    operands follow Oracle's precedence: + - || alike, left to right,
//    * / tighter (a + b || c is ORA_CONCAT(a + b, c))
//  - the empty literal '' (and q'[]')    -> NULL (Oracle's empty text)
//  - q'[text]'                            -> 'text' with its quotes doubled
//  - with a comparedTextFunction f: a text literal written as a date
//    ('dd/mm/yyyy') compared (= <> != ^= < <= > >=) with a column name, on
//    either side -> f('dd/mm/yyyy', column)
// Raises DatabaseError (Syntax): ORA-01756 / ORA-01740 / ORA-01742 with the
// line and column of an unterminated literal, quoted identifier or comment;
// code 0 for a BEGIN block that holds anything but procedure calls and for a
// SET ROLE form other than the one above (never quoting the password).
AdaptedSql adaptOracleSql(const QString &oracleSql, const DialectContext &context);

} // namespace r120::db::sqlite
