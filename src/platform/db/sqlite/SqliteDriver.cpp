#include "platform/db/sqlite/SqliteDriver.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/DriverCalls.h"
#include "platform/db/ErrorCodes.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/sqlite/EmbeddedServer.h"
#include "platform/db/sqlite/OracleDialect.h"
#include "platform/db/sqlite/OracleFunctions.h"
#include "platform/db/sqlite/SqliteHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <optional>
#include <sqlite3.h>

namespace r120::db::sqlite {

namespace {

constexpr char driverTag[] = "[R120][SQLite] ";

// Where in the statement the engine stopped, as "line L, column C near
// '...'"; empty when the engine does not say.
QString locate(const QByteArray &utf8, int offset)
{
    if (offset < 0 || offset > utf8.size())
        return QString();
    const QString before = QString::fromUtf8(utf8.left(offset));
    const int line = before.count(QLatin1Char('\n')) + 1;
    const int column = before.size() - before.lastIndexOf(QLatin1Char('\n'));
    QString near = QString::fromUtf8(utf8.mid(offset, 40)).simplified();
    return QStringLiteral(" (line %1, column %2, near '%3')").arg(line).arg(column).arg(near);
}

// The one place that turns an engine failure into a DatabaseError. Server
// routines report Oracle errors as "ORA-nnnnn: text"; the engine's own
// failures get the Oracle code that means the same where there is one.
[[noreturn]] void raise(sqlite3 *db, int rc, const QByteArray &statement, bool sensitive)
{
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    static const QRegularExpression oracle(QStringLiteral("ORA-(\\d{5}): "));
    const QRegularExpressionMatch m = oracle.match(message);
    if (m.hasMatch()) {
        const int code = m.captured(1).toInt();
        throw DatabaseError(oracleCategory(code), code, message.mid(m.capturedStart(0)));
    }
    if (sensitive) {
        // The engine may quote the statement's words, and this one holds a
        // secret.
        throw DatabaseError(ErrorCategory::General, 0,
                            QLatin1String(driverTag)
                                + QStringLiteral("the statement was refused (details withheld: it "
                                                 "carries a password)"));
    }
    const QString where = locate(statement, db ? sqlite3_error_offset(db) : -1);
    const SqliteFailure failure = sqliteFailure(rc, message);
    throw DatabaseError(failure.category, failure.oracleCode,
                        QLatin1String(driverTag) + message + where);
}

[[noreturn]] void raiseConnection(const QString &message)
{
    throw DatabaseError(ErrorCategory::Connection, 0, QLatin1String(driverTag) + message);
}

void exec(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(db, rc, QByteArray(sql), false);
}

void bindValue(sqlite3 *db, sqlite3_stmt *stmt, int index, const Value &v, const QByteArray &sql,
               bool sensitive)
{
    observeDriverCall(DriverCall::Bind);
    int rc = SQLITE_OK;
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Null:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case VarType::Float:
    case VarType::Double:
    case VarType::Currency:
    case VarType::DateTime:
        rc = sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case VarType::AnsiString:
    case VarType::UnicodeString:
    case VarType::OleStr: {
        const QString text = v.toString();
        if (text.isEmpty()) { // the server stores the empty text as null
            rc = sqlite3_bind_null(stmt, index);
        } else {
            const QByteArray utf8 = text.toUtf8();
            rc = sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        }
        break;
    }
    case VarType::Bytes: {
        const QByteArray bytes = v.toBytes();
        if (bytes.isEmpty())
            rc = sqlite3_bind_null(stmt, index);
        else
            rc = sqlite3_bind_blob(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        break;
    }
    default:
        rc = sqlite3_bind_int64(stmt, index, v.toInt64());
        break;
    }
    if (rc != SQLITE_OK)
        raise(db, rc, sql, sensitive);
}

Value columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return Value::fromInt64(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return Value::fromDouble(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return Value::fromString(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return Value::fromBytes(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return Value::null();
    }
}

// A column the engine cannot type (an expression) is typed by what it holds,
// as the server reports an expression: numbers as NUMBER, texts as VARCHAR2.
ColumnInfo inferColumn(const QString &name, const std::vector<std::vector<Value>> &rows, size_t c)
{
    ColumnInfo column;
    column.name = name;
    for (const std::vector<Value> &row : rows) {
        const Value &v = row[c];
        if (v.isNull())
            continue;
        if (v.isString()) {
            column.type = DataType::WideString;
            return column;
        }
        if (v.type() == VarType::Bytes) {
            column.type = DataType::Blob;
            return column;
        }
        column.type = DataType::FmtBCD;
        column.precision = 38;
    }
    if (column.type == DataType::Unknown)
        column.type = DataType::WideString;
    return column;
}

// Names written between double quotes in a statement: result columns named
// by one of them keep their case.
QSet<QString> quotedIdentifiers(const QString &sql)
{
    QSet<QString> names;
    for (const SqlToken &t : tokenizeSql(sql)) {
        if (t.kind == SqlTokenKind::QuotedIdentifier && t.length >= 2)
            names.insert(t.text(sql).mid(1, t.length - 2).toString());
    }
    return names;
}

// A statement text adapted and prepared on the session's connection.
struct Compiled
{
    AdaptedSql adapted;
    QByteArray utf8; // the adapted text, for error messages
    StatementHandle stmt;
    QSet<QString> quoted; // names written between double quotes
};

class SqliteSession;

// A statement kept prepared between runs.
class SqliteStatement : public PreparedStatement
{
public:
    SqliteStatement(SqliteSession &session, std::unique_ptr<Compiled> compiled)
        : m_session(&session)
        , m_compiled(std::move(compiled))
    {
    }

    ResultSet query(const ParamList &params) override;
    std::unique_ptr<RowCursor> openCursor(const ParamList &params) override;
    long long execute(const ParamList &params) override;
    long long executeArray(const ParamList &params, const ParamArray &sets) override;

    // The session and the compiled statement while the run `run` is the
    // statement's latest; else a failure (the session closed, or the
    // statement ran again since).
    SqliteSession &sessionOf(quint64 run) const;
    Compiled &compiledOf(quint64 run) const
    {
        sessionOf(run);
        return *m_compiled;
    }
    bool isCurrent(quint64 run) const { return m_compiled && run == m_runs; }

protected:
    void release() override
    {
        m_compiled.reset();
        m_session = nullptr;
    }

private:
    // Checks the session is open and starts a new run: a cursor of an
    // earlier one ends.
    SqliteSession &startRun();

    SqliteSession *m_session;
    std::unique_ptr<Compiled> m_compiled;
    quint64 m_runs = 0; // runs started so far
};

class SqliteSession : public DriverSession
{
public:
    SqliteSession(const QString &folder, const ConnectSettings &settings)
    {
        const QFileInfo info(folder);
        if (folder.isEmpty() || !info.exists())
            raiseConnection(QStringLiteral("database folder '%1' does not exist").arg(folder));
        if (!info.isDir())
            raiseConnection(QStringLiteral("database path '%1' is not a folder").arg(folder));
        if (!info.isReadable() || !info.isExecutable())
            raiseConnection(QStringLiteral("database folder '%1' cannot be read").arg(folder));

        observeDriverCall(DriverCall::Connect);
        configureProcess();
        sqlite3 *raw = nullptr;
        const int rc = sqlite3_open_v2(":memory:", &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI
                                           | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        m_db.reset(raw);
        if (rc != SQLITE_OK)
            raise(raw, rc, QByteArray(), false);
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_timeout(raw, 5000);
        // As on the server, a double-quoted name is always an identifier:
        // one that names no column is an error, never a text.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);

        m_server = installedEmbeddedServer();
        attachSchemas(QDir(info.absoluteFilePath()));
        exec(raw,
             "CREATE TABLE main.DUAL (DUMMY VARCHAR2(1)); INSERT INTO main.DUAL VALUES ('X');");
        // The engine sorts in memory up to the main schema's cache size (at
        // least a sort run, see configureProcess) and in temporary files
        // beyond it: a sorted result read as a cursor holds its sort until
        // its last row, so a report's carcasses must not hold all of theirs
        // in memory.
        exec(raw, "PRAGMA main.cache_size = -256");
        registerOracleFunctions(raw, settings.userName);
        if (m_server) {
            m_dialect = m_server->dialect();
            try {
                m_server->startSession(raw, settings);
            } catch (...) {
                m_server->endSession(raw);
                throw;
            }
        }
    }

    ~SqliteSession() override
    {
        releasePrepared();
        if (m_server && m_db)
            m_server->endSession(m_db.get());
    }

    ResultSet query(const QString &sql, const ParamList &params) override
    {
        const std::unique_ptr<Compiled> compiled = compile(sql, false);
        return fetch(*compiled, params);
    }

    long long execute(const QString &sql, const ParamList &params) override
    {
        const std::unique_ptr<Compiled> compiled = compile(sql, false);
        return run(*compiled, params);
    }

    // One read transaction, which every schema enters at once: a schema
    // first read later would show what was committed by then. The schema
    // files keep a rollback journal, so the transaction's shared locks hold
    // off other sessions' commits (they wait, up to their busy time-out)
    // until it ends; the filter keys live in the session's own temporary
    // schema, which it writes freely.
    void beginSnapshot() override
    {
        if (m_snapshot)
            return;
        sqlite3 *db = m_db.get();
        exec(db, "BEGIN");
        m_snapshot = true;
        try {
            for (const QString &name : m_schemas) {
                const QByteArray probe = QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master")
                                             .arg(name)
                                             .toUtf8();
                exec(db, probe.constData());
            }
        } catch (...) {
            m_snapshot = false;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    void endSnapshot() override
    {
        if (!m_snapshot)
            return;
        m_snapshot = false;
        sqlite3 *db = m_db.get();
        // The engine itself ends a transaction that an I/O error or a full
        // disk broke off.
        if (sqlite3_get_autocommit(db))
            return;
        const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        try {
            raise(db, rc, QByteArray("COMMIT"), false);
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    bool inSnapshot() const override { return m_snapshot; }

    // Runs a compiled statement with these values and fetches every row.
    ResultSet fetch(Compiled &compiled, const ParamList &params)
    {
        sqlite3_stmt *stmt = compiled.stmt.get();
        const EndOfRun end {this, stmt};
        bind(compiled, params);
        ResultSet result;
        const std::vector<std::optional<QString>> declared = declaredTypes(stmt);
        stepRows(compiled, result.rows, 0);
        result.columns = describeColumns(compiled, declared, result.rows);
        return result;
    }

    // Starts a run of a compiled statement with these values, for a cursor.
    void start(Compiled &compiled, const ParamList &params)
    {
        try {
            bind(compiled, params);
        } catch (...) {
            finish(compiled);
            throw;
        }
    }

    // Steps a started statement, appending its rows to `rows`: up to
    // `maxRows` of them (0: all). False once the statement is done.
    bool stepRows(const Compiled &compiled, std::vector<std::vector<Value>> &rows, size_t maxRows)
    {
        sqlite3_stmt *stmt = compiled.stmt.get();
        const int columns = sqlite3_column_count(stmt);
        size_t count = 0;
        for (;;) {
            if (maxRows > 0 && count == maxRows)
                return true;
            observeDriverCall(DriverCall::Step);
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                return false;
            if (rc != SQLITE_ROW)
                raise(m_db.get(), rc, compiled.utf8, compiled.adapted.sensitive);
            observeDriverCall(DriverCall::Fetch);
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(columnValue(stmt, c));
            rows.push_back(std::move(row));
            ++count;
        }
    }

    // The declared type of each result column, copied before the first
    // step: the engine's texts go when a step prepares the statement again
    // (after a schema change).
    static std::vector<std::optional<QString>> declaredTypes(sqlite3_stmt *stmt)
    {
        const int columns = sqlite3_column_count(stmt);
        std::vector<std::optional<QString>> declared(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            if (const char *decl = sqlite3_column_decltype(stmt, c))
                declared[static_cast<size_t>(c)] = QString::fromUtf8(decl);
        }
        return declared;
    }

    // The result's columns: declared ones typed as the server declares
    // them, the others by what `rows` hold.
    static std::vector<ColumnInfo>
    describeColumns(const Compiled &compiled, const std::vector<std::optional<QString>> &declared,
                    const std::vector<std::vector<Value>> &rows)
    {
        sqlite3_stmt *stmt = compiled.stmt.get();
        const int columns = sqlite3_column_count(stmt);
        std::vector<ColumnInfo> described;
        described.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            // The server keeps unquoted names in upper case.
            if (!compiled.quoted.contains(name))
                name = name.toUpper();
            const std::optional<QString> &decl = declared[static_cast<size_t>(c)];
            ColumnInfo column = decl ? columnFromOracleDeclaration(name, *decl) : ColumnInfo();
            if (column.type == DataType::Unknown)
                column = inferColumn(name, rows, static_cast<size_t>(c));
            described.push_back(column);
        }
        return described;
    }

    // Ends a run of a statement, whether it read every row or failed: see
    // EndOfRun.
    void finish(const Compiled &compiled)
    {
        sqlite3_reset(compiled.stmt.get());
        sqlite3_clear_bindings(compiled.stmt.get());
        if (m_server)
            m_server->statementEnded(m_db.get());
    }

    // Runs a compiled command; returns the rows it changed.
    long long run(Compiled &compiled, const ParamList &params)
    {
        const EndOfRun end {this, compiled.stmt.get()};
        bind(compiled, params);
        step(compiled.stmt.get(), compiled, [] {});
        return sqlite3_changes(m_db.get());
    }

    // Runs a compiled command once per parameter set, stepping the one
    // prepared statement for each. A savepoint around them makes the sets
    // all or nothing, inside the run's transaction or outside any.
    long long runArray(Compiled &compiled, const ParamList &params, const ParamArray &sets)
    {
        sqlite3 *db = m_db.get();
        exec(db, "SAVEPOINT R120_ARRAY");
        long long changed = 0;
        int row = 0;
        try {
            for (; row < sets.rows(); ++row)
                changed += run(compiled, sets.paramsOf(params, row));
            exec(db, "RELEASE R120_ARRAY");
        } catch (const DatabaseError &e) {
            undoArray();
            if (row < sets.rows())
                throw e.inParameterSet(row + 1, sets.rows());
            throw;
        } catch (...) {
            undoArray();
            throw;
        }
        return changed;
    }

protected:
    std::shared_ptr<PreparedStatement> prepareStatement(const QString &sql) override
    {
        return std::make_shared<SqliteStatement>(*this, compile(sql, true));
    }

private:
    void attachSchemas(const QDir &dir)
    {
        QStringList names;
        if (m_server) {
            names = m_server->schemas();
        } else {
            for (const QFileInfo &file :
                 dir.entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name))
                names << file.completeBaseName().toUpper();
        }
        m_schemas = names;
        for (const QString &name : names) {
            const QString path = dir.absoluteFilePath(name + QStringLiteral(".db"));
            const QFileInfo file(path);
            if (!file.isFile())
                raiseConnection(QStringLiteral("schema file '%1' is missing").arg(path));
            if (!file.isReadable())
                raiseConnection(QStringLiteral("schema file '%1' cannot be read").arg(path));
            const QString uri = QStringLiteral("file:")
                + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                + QStringLiteral("?mode=rw");
            const QByteArray attach
                = QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(name).toUtf8();
            sqlite3_stmt *raw = nullptr;
            int rc = sqlite3_prepare_v2(m_db.get(), attach.constData(), -1, &raw, nullptr);
            StatementHandle stmt(raw);
            if (rc != SQLITE_OK)
                raise(m_db.get(), rc, attach, false);
            const QByteArray uriUtf8 = uri.toUtf8();
            sqlite3_bind_text(raw, 1, uriUtf8.constData(), uriUtf8.size(), SQLITE_TRANSIENT);
            rc = sqlite3_step(raw);
            if (rc != SQLITE_DONE)
                raiseConnection(QStringLiteral("cannot open schema file '%1': %2")
                                    .arg(path, QString::fromUtf8(sqlite3_errmsg(m_db.get()))));
            // A file that is no database fails only when first read. Its
            // pages are read through the memory map; the cache keeps a
            // quarter of a megabyte of them for each schema, not the
            // engine's two.
            const QByteArray probe = QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master; "
                                                    "PRAGMA \"%1\".mmap_size = 268435456; "
                                                    "PRAGMA \"%1\".cache_size = -256;")
                                         .arg(name)
                                         .toUtf8();
            rc = sqlite3_exec(m_db.get(), probe.constData(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                raiseConnection(QStringLiteral("schema file '%1' is not a usable database: %2")
                                    .arg(path, QString::fromUtf8(sqlite3_errmsg(m_db.get()))));
        }
    }

    // A run of a statement ends here, whether it read every row or failed:
    // the statement lets go of what it read (locks, the read transaction),
    // keeps no value bound, and the server drops what it remembered for it.
    struct EndOfRun
    {
        SqliteSession *session;
        sqlite3_stmt *stmt;
        ~EndOfRun()
        {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (session->m_server)
                session->m_server->statementEnded(session->m_db.get());
        }
    };

    // Takes back the sets of a failed array execution. An I/O error or a
    // full disk may have ended the transaction already; then there is
    // nothing to take back.
    void undoArray() noexcept
    {
        sqlite3 *db = m_db.get();
        if (sqlite3_get_autocommit(db))
            return;
        sqlite3_exec(db, "ROLLBACK TO R120_ARRAY", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE R120_ARRAY", nullptr, nullptr, nullptr);
    }

    // `kept`: the statement stays prepared for more runs.
    std::unique_ptr<Compiled> compile(const QString &sql, bool kept)
    {
        auto compiled = std::make_unique<Compiled>();
        compiled->adapted = adaptOracleSql(sql, m_dialect);
        const AdaptedSql &adapted = compiled->adapted;
        compiled->utf8 = adapted.sql.toUtf8();
        const QByteArray &utf8 = compiled->utf8;
        observeDriverCall(DriverCall::Prepare);
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(m_db.get(), utf8.constData(), utf8.size(),
                                          kept ? SQLITE_PREPARE_PERSISTENT : 0, &raw, &tail);
        compiled->stmt.reset(raw);
        if (rc != SQLITE_OK)
            raise(m_db.get(), rc, utf8, adapted.sensitive);
        if (!raw) {
            throw DatabaseError(ErrorCategory::Syntax, 900,
                                QLatin1String(driverTag) + QStringLiteral("empty statement"));
        }
        if (tail && QByteArray(tail).trimmed().size() > 0
            && QByteArray(tail).trimmed() != QByteArray(";")) {
            throw DatabaseError(
                ErrorCategory::Syntax, 933,
                QLatin1String(driverTag)
                    + QStringLiteral("SQL command not properly ended: one statement "
                                     "at a time"));
        }
        compiled->quoted = quotedIdentifiers(adapted.sql);
        return compiled;
    }

    void bind(const Compiled &compiled, const ParamList &params)
    {
        sqlite3_stmt *raw = compiled.stmt.get();
        const int count = sqlite3_bind_parameter_count(raw);
        for (int i = 1; i <= count; ++i) {
            const char *name = sqlite3_bind_parameter_name(raw, i);
            const Param *param = name ? params.find(QString::fromUtf8(name + 1)) : nullptr;
            bindValue(m_db.get(), raw, i, param ? param->value() : Value::null(), compiled.utf8,
                      compiled.adapted.sensitive);
        }
    }

    template<typename OnRow> void step(sqlite3_stmt *stmt, const Compiled &compiled, OnRow onRow)
    {
        for (;;) {
            observeDriverCall(DriverCall::Step);
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                onRow();
                continue;
            }
            if (rc == SQLITE_DONE)
                return;
            raise(m_db.get(), rc, compiled.utf8, compiled.adapted.sensitive);
        }
    }

    DbHandle m_db;
    std::shared_ptr<EmbeddedServer> m_server;
    DialectContext m_dialect;
    QStringList m_schemas; // attached, by name
    bool m_snapshot = false;
};

// A run of a kept statement read as it is needed; its first rows are read
// when it opens, to type the columns the engine cannot type.
class SqliteCursor : public RowCursor
{
public:
    SqliteCursor(std::shared_ptr<SqliteStatement> statement, quint64 run)
        : m_statement(std::move(statement))
        , m_run(run)
    {
        Compiled &compiled = m_statement->compiledOf(m_run);
        const auto declared = SqliteSession::declaredTypes(compiled.stmt.get());
        fetchBatch(m_pending);
        m_columns = SqliteSession::describeColumns(compiled, declared, m_pending);
    }

    ~SqliteCursor() override { finish(); }

protected:
    bool fetchBatch(std::vector<std::vector<Value>> &rows) override
    {
        if (m_done)
            return false;
        SqliteSession &session = m_statement->sessionOf(m_run);
        const size_t before = rows.size();
        try {
            if (!session.stepRows(m_statement->compiledOf(m_run), rows, BatchRows))
                finish();
        } catch (...) {
            finish();
            throw;
        }
        return rows.size() > before;
    }

private:
    static constexpr size_t BatchRows = 64;

    void finish() noexcept
    {
        if (m_done)
            return;
        m_done = true;
        if (m_statement->isCurrent(m_run))
            m_statement->sessionOf(m_run).finish(m_statement->compiledOf(m_run));
    }

    std::shared_ptr<SqliteStatement> m_statement;
    quint64 m_run;
    bool m_done = false;
};

SqliteSession &SqliteStatement::sessionOf(quint64 run) const
{
    if (!m_compiled)
        throw DatabaseError(ErrorCategory::Connection, 0,
                            QLatin1String(driverTag)
                                + QStringLiteral("the statement's session is closed"));
    if (run != m_runs)
        throw DatabaseError(ErrorCategory::General, 0,
                            QLatin1String(driverTag)
                                + QStringLiteral("the statement ran again: its earlier rows are "
                                                 "gone"));
    return *m_session;
}

SqliteSession &SqliteStatement::startRun()
{
    SqliteSession &session = sessionOf(m_runs);
    if (++m_runs > 1)
        sqlite3_reset(m_compiled->stmt.get()); // a cursor may have left it open
    return session;
}

ResultSet SqliteStatement::query(const ParamList &params)
{
    return startRun().fetch(*m_compiled, params);
}

std::unique_ptr<RowCursor> SqliteStatement::openCursor(const ParamList &params)
{
    startRun().start(*m_compiled, params);
    return std::make_unique<SqliteCursor>(
        std::static_pointer_cast<SqliteStatement>(shared_from_this()), m_runs);
}

long long SqliteStatement::execute(const ParamList &params)
{
    return startRun().run(*m_compiled, params);
}

long long SqliteStatement::executeArray(const ParamList &params, const ParamArray &sets)
{
    return startRun().runArray(*m_compiled, params, sets);
}

} // namespace

std::unique_ptr<DriverSession> openSession(const QString &folder, const ConnectSettings &settings)
{
    return std::make_unique<SqliteSession>(folder, settings);
}

} // namespace r120::db::sqlite
