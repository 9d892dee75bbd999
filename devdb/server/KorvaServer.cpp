#include "devdb/server/KorvaServer.h"

#include "devdb/server/DestinationRule.h"
#include "devdb/server/PasswordDigest.h"
#include "devdb/server/Schema.h"
#include "devdb/server/SqliteUtil.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DateTime.h"

#include <cmath>
#include <exception>
#include <memory>

namespace r120::devdb {

using db::DatabaseError;
using db::ErrorCategory;
using db::sqlite::resultError;
using db::sqlite::runGuarded;
using db::sqlite::textArg;

namespace {

// The routine names are constant data: the server is built while the library
// loads, possibly before other files' objects are constructed.
constexpr char setNlsParameters[] = "KORVA.SET_NLS_PARAMETERS";
constexpr char setEmpresa[] = "KORVA.PKG_KORVA.SET_EMPRESA";
constexpr char getEmpresa[] = "KORVA.PKG_KORVA.GET_EMPRESA";
constexpr char permissaoEmpresa[] = "KORVA.PERMISSAO_EMPRESA";
constexpr char concatenaDestino[] = "KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO";

// What one session (one connection) remembers between statements.
struct SessionState
{
    QString user;
    QString role; // the enabled role, empty when none
    bool nlsParameters = false;
    bool hasCompany = false;
    double company = 0;
    std::unique_ptr<DestinationRule> destinationRule;
};
using StateRef = std::shared_ptr<SessionState>;

SessionState &stateOf(sqlite3_context *ctx)
{
    return **static_cast<StateRef *>(sqlite3_user_data(ctx));
}

void oracleError(sqlite3_context *ctx, int code, const QString &text)
{
    resultError(ctx, DatabaseError::oracleText(code, text));
}

void resultNumber(sqlite3_context *ctx, double v)
{
    if (std::floor(v) == v && std::fabs(v) < 9.0e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else
        sqlite3_result_double(ctx, v);
}

// SET_ROLE(role, password): SET ROLE role IDENTIFIED BY password.
void fnSetRole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    runGuarded(ctx, [&] {
        const QString role = textArg(argv[0]).trimmed().toUpper();
        detail::Statement find(sqlite3_context_db_handle(ctx),
                               "SELECT SALT, SENHA_HASH, ITERACOES FROM KORVA.PAPEL "
                               "WHERE NOME_PAPEL = ?");
        find.bind(1, role);
        if (!find.step()) {
            oracleError(ctx, 1919, QStringLiteral("role '%1' does not exist").arg(role));
            return;
        }
        const PasswordDigest digest {find.text(0), find.text(1), static_cast<int>(find.int64(2))};
        if (!digest.matches(textArg(argv[1]))) {
            oracleError(ctx, 1979,
                        QStringLiteral("missing or invalid password for role '%1'").arg(role));
            return;
        }
        stateOf(ctx).role = role;
        sqlite3_result_null(ctx);
    });
}

// KORVA.SET_NLS_PARAMETERS: records that the session ran it; from then on
// a 'dd/mm/yyyy' text compared with a date column reads as that date
// (DEVDB_COMPARED_TEXT), as on the server after its date format is set.
void fnSetNlsParameters(sqlite3_context *ctx, int, sqlite3_value **)
{
    runGuarded(ctx, [&] {
        stateOf(ctx).nlsParameters = true;
        sqlite3_result_null(ctx);
    });
}

// DEVDB_COMPARED_TEXT(text, column): a 'dd/mm/yyyy' text compared with a
// column, as the server reads it. Once the session ran SET_NLS_PARAMETERS
// (date format DD/MM/YYYY) the text compared with a date, a day number here,
// is that day; otherwise, or next to a text, it stays the text.
void fnComparedText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    runGuarded(ctx, [&] {
        const int columnType = sqlite3_value_type(argv[1]);
        double days = 0;
        if (stateOf(ctx).nlsParameters
            && (columnType == SQLITE_INTEGER || columnType == SQLITE_FLOAT)
            && db::datetime::parseShortDate(textArg(argv[0]), &days)) {
            sqlite3_result_double(ctx, days);
            return;
        }
        sqlite3_result_value(ctx, argv[0]);
    });
}

void fnSetEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    runGuarded(ctx, [&] {
        SessionState &state = stateOf(ctx);
        switch (sqlite3_value_numeric_type(argv[0])) {
        case SQLITE_NULL:
            state.hasCompany = false;
            state.company = 0;
            break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            state.hasCompany = true;
            state.company = sqlite3_value_double(argv[0]);
            break;
        default:
            oracleError(ctx, 6502,
                        QStringLiteral("PL/SQL: numeric or value error: character to number "
                                       "conversion error"));
            return;
        }
        sqlite3_result_null(ctx);
    });
}

void fnGetEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    runGuarded(ctx, [&] {
        const SessionState &state = stateOf(ctx);
        if (state.hasCompany)
            resultNumber(ctx, state.company);
        else
            sqlite3_result_null(ctx);
    });
}

// 1 when the session's user may work for the company, else 0.
void fnPermissaoEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    runGuarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        detail::Statement find(sqlite3_context_db_handle(ctx),
                               "SELECT 1 FROM KORVA.USUARIO_EMPRESA "
                               "WHERE NOME_USUARIO = ?1 AND CODIGO_EMPRESA = ?2");
        find.bind(1, stateOf(ctx).user);
        if (sqlite3_bind_value(find.get(), 2, argv[0]) != SQLITE_OK)
            detail::raise(sqlite3_context_db_handle(ctx), QStringLiteral("bind"));
        sqlite3_result_int(ctx, find.step() ? 1 : 0);
    });
}

void fnConcatenaDestino(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    runGuarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        std::optional<std::int64_t> entryLot;
        if (sqlite3_value_type(argv[2]) != SQLITE_NULL)
            entryLot = sqlite3_value_int64(argv[2]);
        const QByteArray utf8 = stateOf(ctx).destinationRule->conformingDestinations(
            sqlite3_value_int64(argv[0]),
            DestinationRule::sideFromUtf8(
                reinterpret_cast<const char *>(sqlite3_value_text(argv[1])),
                sqlite3_value_bytes(argv[1])),
            entryLot);
        if (utf8.isEmpty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    });
}

// DEVDB_SESSION(name): the session's state, for tests and diagnostics.
void fnSessionInfo(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    runGuarded(ctx, [&] {
        const SessionState &state = stateOf(ctx);
        const QString name = textArg(argv[0]).trimmed().toUpper();
        QString text;
        if (name == QLatin1String("USER")) {
            text = state.user;
        } else if (name == QLatin1String("ROLE")) {
            text = state.role;
        } else if (name == QLatin1String("NLS")) {
            sqlite3_result_int(ctx, state.nlsParameters ? 1 : 0);
            return;
        } else if (name == QLatin1String("EMPRESA")) {
            fnGetEmpresa(ctx, 0, nullptr);
            return;
        } else {
            resultError(ctx,
                        QStringLiteral("[R120][devdb] DEVDB_SESSION: unknown item '%1'").arg(name));
            return;
        }
        if (text.isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    });
}

void destroyStateRef(void *p)
{
    delete static_cast<StateRef *>(p);
}

using Routine = void (*)(sqlite3_context *, int, sqlite3_value **);

void registerRoutine(sqlite3 *db, const QString &name, int arguments, int flags,
                     const StateRef &state, Routine routine)
{
    // Every function holds a reference to the session's state; the engine
    // drops it when the connection closes (or when this call fails).
    auto *holder = new StateRef(state);
    const int rc
        = sqlite3_create_function_v2(db, name.toUtf8().constData(), arguments, SQLITE_UTF8 | flags,
                                     holder, routine, nullptr, nullptr, destroyStateRef);
    if (rc != SQLITE_OK)
        detail::raise(db, QStringLiteral("cannot register %1").arg(name));
}

[[noreturn]] void refuseLogin()
{
    throw DatabaseError(ErrorCategory::Authentication, 1017,
                        DatabaseError::oracleText(1017,
                                                  QStringLiteral("invalid username/password; "
                                                                 "logon denied")));
}

} // namespace

KorvaServer::KorvaServer()
{
    for (const char *routine :
         {setNlsParameters, setEmpresa, getEmpresa, permissaoEmpresa, concatenaDestino})
        m_dialect.routines << QLatin1String(routine);
    m_dialect.tableRedirects.insert(QStringLiteral("KORVA.CLAUSULA_IN"),
                                    QStringLiteral("temp.CLAUSULA_IN"));
    m_dialect.comparedTextFunction = QStringLiteral("DEVDB_COMPARED_TEXT");
}

QStringList KorvaServer::schemas() const
{
    return Schema::names();
}

const db::sqlite::DialectContext &KorvaServer::dialect() const
{
    return m_dialect;
}

void KorvaServer::startSession(sqlite3 *db, const db::ConnectSettings &settings)
{
    // Read through the page cache alone: pages read through a memory map
    // stay in the process's resident memory, up to the whole file, where the
    // cache keeps a bounded number and reading costs the same.
    for (const QString &schema : schemas())
        detail::exec(db, QStringLiteral("PRAGMA \"%1\".mmap_size = 0").arg(schema));

    const QString user = settings.userName.toUpper();
    if (user.isEmpty() || settings.password.isEmpty())
        refuseLogin();
    {
        detail::Statement find(db,
                               "SELECT SALT, SENHA_HASH, ITERACOES FROM KORVA.USUARIO "
                               "WHERE NOME_USUARIO = ?");
        find.bind(1, user);
        if (!find.step())
            refuseLogin();
        const PasswordDigest digest {find.text(0), find.text(1), static_cast<int>(find.int64(2))};
        if (!digest.matches(settings.password))
            refuseLogin();
    }

    // A temporary table is private to its connection: the filter keys of
    // one session never reach another.
    detail::exec(db,
                 QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS CLAUSULA_IN ("
                                "CHAVE NUMBER(8,0), NUMERO NUMBER, DATA DATE, "
                                "CARACTER VARCHAR2(4000));"
                                "CREATE INDEX IF NOT EXISTS temp.CLAUSULA_IN_CHAVE "
                                "ON CLAUSULA_IN (CHAVE);"));

    auto state = std::make_shared<SessionState>();
    state->user = user;
    state->destinationRule = std::make_unique<DestinationRule>(db);
    using db::sqlite::sqlFunctionName;
    const int direct = SQLITE_DIRECTONLY; // routines that change the session
    registerRoutine(db, QStringLiteral("SET_ROLE"), 2, direct, state, fnSetRole);
    registerRoutine(db, sqlFunctionName(QLatin1String(setNlsParameters)), 0, direct, state,
                    fnSetNlsParameters);
    registerRoutine(db, sqlFunctionName(QLatin1String(setEmpresa)), 1, direct, state, fnSetEmpresa);
    registerRoutine(db, sqlFunctionName(QLatin1String(getEmpresa)), 0, 0, state, fnGetEmpresa);
    registerRoutine(db, sqlFunctionName(QLatin1String(permissaoEmpresa)), 1, 0, state,
                    fnPermissaoEmpresa);
    registerRoutine(db, sqlFunctionName(QLatin1String(concatenaDestino)), 3, 0, state,
                    fnConcatenaDestino);
    registerRoutine(db, QStringLiteral("DEVDB_SESSION"), 1, 0, state, fnSessionInfo);
    registerRoutine(db, m_dialect.comparedTextFunction, 2, 0, state, fnComparedText);
    // The session's prepared statements must be gone before the connection
    // can close; the driver tells when it is about to.
    std::weak_ptr<SessionState> weak = state;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessionEnds[db] = [weak] {
        if (const StateRef s = weak.lock())
            s->destinationRule->release();
    };
    m_statementEnds[db] = [weak] {
        if (const StateRef s = weak.lock())
            s->destinationRule->statementEnded();
    };
}

void KorvaServer::endSession(sqlite3 *db)
{
    std::function<void()> release;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_sessionEnds.find(db);
        if (it == m_sessionEnds.end())
            return;
        release = std::move(it->second);
        m_sessionEnds.erase(it);
        m_statementEnds.erase(db);
    }
    release();
}

void KorvaServer::statementEnded(sqlite3 *db)
{
    std::function<void()> forget;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_statementEnds.find(db);
        if (it == m_statementEnds.end())
            return;
        forget = it->second;
    }
    forget();
}

void KorvaServer::install()
{
    db::sqlite::installEmbeddedServer(std::make_shared<KorvaServer>());
}

} // namespace r120::devdb
