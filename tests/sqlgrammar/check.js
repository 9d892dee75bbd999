'use strict';
// Checks statement texts against Oracle's grammar: the PL/SQL grammar of
// dt-sql-parser (pinned in package.json), bundled for node by esbuild.
//
// Input on stdin: JSON [{"name": ..., "text": ...}, ...].
// Output on stdout: JSON [{"name": ..., "errors": [{"line", "column",
// "message"}]}, ...], one entry per statement, in order; an empty list of
// errors means the grammar accepts the text.
//
// Beyond the grammar, one fault it cannot see is reported: a double-quoted
// name where a value is expected ("= \"MI\""), which SQLite takes as a text
// and Oracle as a column name.
//
// Two known limits of that grammar are worked around, token by token (never
// inside a literal, a quoted name or a comment), so that only real faults
// show:
//  - it reads the single letters E, G, H, K, M, P and T as size units and
//    rejects them as names (Oracle accepts "FROM EMPRESA E"): such a name is
//    checked as X, which keeps every position in the text;
//  - it lacks "SET ROLE role IDENTIFIED BY password": a text of exactly that
//    shape is checked as "SET ROLE role".

const { PLSQL } = require('dt-sql-parser/dist/parser/plsql');
const { PlSqlLexer } = require('dt-sql-parser/dist/lib/plsql/PlSqlLexer');

const parser = new PLSQL();
const unitLetters = new Set(['E', 'G', 'H', 'K', 'M', 'P', 'T'].map(
    (letter) => PlSqlLexer[letter + '_LETTER']));

function significant(tokens) {
    return tokens.filter((t) => t.channel === 0 && t.type !== PlSqlLexer.EOF);
}

function renameUnitLetters(text, tokens) {
    let out = '';
    let at = 0;
    for (const t of tokens) {
        if (unitLetters.has(t.type)) {
            out += text.slice(at, t.start) + 'X';
            at = t.stop + 1;
        }
    }
    return out + text.slice(at);
}

// "SET ROLE r IDENTIFIED BY pw [;]" -> "SET ROLE r", else null.
function roleWithPassword(text, tokens) {
    const s = significant(tokens);
    const word = (i, w) => s[i] && s[i].text.toUpperCase() === w;
    const name = (i) => s[i] && (s[i].type === PlSqlLexer.REGULAR_ID
        || s[i].type === PlSqlLexer.DELIMITED_ID);
    const ends = s.length === 6 || (s.length === 7 && s[6].type === PlSqlLexer.SEMICOLON);
    if (word(0, 'SET') && word(1, 'ROLE') && name(2) && word(3, 'IDENTIFIED') && word(4, 'BY')
        && name(5) && ends)
        return text.slice(0, s[2].stop + 1);
    return null;
}

// A double-quoted name right after a comparison, a concatenation or
// THEN/ELSE stands where a value is expected.
const valueBefore = new Set(['=', '<>', '!=', '^=', '<', '>', '<=', '>=', '||', '|', 'LIKE',
    'THEN', 'ELSE']);

function quotedValues(tokens) {
    const s = significant(tokens);
    const errors = [];
    for (let i = 1; i < s.length; ++i) {
        if (s[i].type === PlSqlLexer.DELIMITED_ID && valueBefore.has(s[i - 1].text.toUpperCase())) {
            errors.push({
                line: s[i].line,
                column: s[i].column,
                message: `double-quoted ${s[i].text} stands where a value is expected: Oracle `
                    + 'reads it as a column name (a text is written in single quotes)',
            });
        }
    }
    return errors;
}

// The grammar lists every token it would have taken; the first few say
// enough.
function shorten(message) {
    return message.replace(/expecting \{([^}]{160})[^}]*\}/, 'expecting {$1 ...}');
}

function check(text) {
    const tokens = parser.getAllTokens(text);
    const checked = roleWithPassword(text, tokens) ?? renameUnitLetters(text, tokens);
    return parser.validate(checked).map((e) => ({
        line: e.startLine,
        column: e.startColumn,
        message: shorten(e.message),
    })).concat(quotedValues(tokens));
}

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
    const statements = JSON.parse(input);
    const results = statements.map((s) => ({ name: s.name, errors: check(s.text) }));
    process.stdout.write(JSON.stringify(results));
});
