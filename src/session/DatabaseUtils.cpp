/*
 * Small database services for the session: the server's date, the company logo, and rows of
 * KORVA.CLAUSULA_IN, which holds values grouped under a key. The free functions come in pairs, one
 * taking a connection and one that looks up the session's main connection and forwards to it.
 * Single values go through InsertClausulaIn(); ClausulaInWriter collects many and sends them as
 * arrays when flush() is called. Both choose the target column from the value's type tag through
 * the same helper.
 */
#include "session/DatabaseUtils.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/Error.h"
#include "session/LogoBitmap_p.h"
#include "session/U_Global_Library.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <exception>

namespace r120::session {

namespace {

// Looked up afresh on each call, because Global_Library can be gone once the session has been
// closed; the error replaces a null dereference.
db::Connection &mainConnection()
{
    if (!Global_Library) {
        throw ui::Error(QStringLiteral("A sessão da biblioteca não existe (Global_Library foi "
                                       "liberado por LibExit)."));
    }
    return Global_Library->DBXConnection;
}

// The second line of the insert for a value's type tag; empty for a type
// that has no column.
QString valueColumnLine(db::VarType type)
{
    // Each result also closes the column list that insertLines() opens, so the bracket belongs to
    // the text. An empty result is the callers' sign to raise the invalid type error.
    switch (type) {
    case db::VarType::Int16:
    case db::VarType::Int32:
    case db::VarType::Float:
    case db::VarType::Double:
    case db::VarType::Currency:
    case db::VarType::UInt8:
        return QStringLiteral("NUMERO ) ");
    case db::VarType::DateTime:
        return QStringLiteral("DATA )");
    case db::VarType::AnsiString:
    case db::VarType::UnicodeString:
        return QStringLiteral("CARACTER ) ");
    default:
        return QString();
    }
}

// For a number the lines read INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE ,
// :DADOS ). Only the column name varies; key and value are bound.
QStringList insertLines(const QString &column)
{
    return {QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , "), column,
            QStringLiteral("VALUES ( :CHAVE , :DADOS )")};
}

} // namespace

namespace detail {

std::optional<QImage> bitmapFrom(const QByteArray &bytes)
{
    // A bitmap file starts with "BM"; the reader must not guess another
    // format from the content.
    if (!bytes.startsWith("BM"))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    // The header says how big the picture is; a logo is small, and a header
    // claiming millions of pixels in a few bytes would have the reader fill
    // gigabytes. Height is negative in a picture stored top row first.
    constexpr qint64 maxPixels = 4096 * 4096;
    const QSize size = reader.size();
    // The product is taken in 64 bits, as 65536 by 65536 would overflow an int. The limit is
    // 16,777,216 pixels, so 5000 by 5000 is refused. An unreadable header gives a size of -1 by
    // -1, which passes here and is left for read() to reject.
    if (qint64(qAbs(size.width())) * qAbs(size.height()) > maxPixels)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace detail

double GetDataServidor()
{
    return GetDataServidor(mainConnection());
}

double GetDataServidor(db::Connection &connection)
{
    db::Query query(connection);
    // The quoted alias keeps its mixed case; Oracle would turn an unquoted one into upper case.
    query.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    db::DataSet data(&query);
    data.open();
    const double value = data.fieldByName(QStringLiteral("Data")).asDateTime();
    data.close();
    return value;
}

std::optional<QImage> GetLogotipoEmpresa() noexcept
{
    try {
        // mainConnection() runs here, before the other overload is entered, so its error is caught
        // only by this try. Without it the exception would hit noexcept and end the program.
        return GetLogotipoEmpresa(mainConnection());
    } catch (...) {
        return std::nullopt;
    }
}

// No row, a null logo, a picture that cannot be read and a database error all give the same empty
// result, so callers cannot tell them apart.
std::optional<QImage> GetLogotipoEmpresa(db::Connection &connection) noexcept
{
    try {
        db::Query query(connection);
        query.setSql(
            QStringList {QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA"),
                         QStringLiteral(" WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA")});
        db::DataSet data(&query);
        data.open();
        if (data.isEmpty())
            return std::nullopt;
        const db::Field &logo = data.fieldByName(QStringLiteral("LOGOTIPO"));
        if (logo.isNull())
            return std::nullopt;
        return detail::bitmapFrom(logo.value().toBytes());
    } catch (...) {
        return std::nullopt;
    }
}

void DeleteClausulaIn(int Chave)
{
    DeleteClausulaIn(mainConnection(), Chave);
}

// Removes all rows stored under the key, whichever column holds their value.
void DeleteClausulaIn(db::Connection &connection, int Chave)
{
    db::Query query(connection);
    query.setSql(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    query.paramByName(QStringLiteral("Chave")).setAsInteger(Chave);
    query.execute();
}

void InsertClausulaIn(int Chave, const db::Value &Dados)
{
    // The type is checked before the connection is even looked at.
    if (valueColumnLine(Dados.type()).isEmpty())
        throw ui::Error(QStringLiteral("Tipo de dado inválido!"));
    // With the type already checked, a bad value gives the type error even when there is no
    // session.
    InsertClausulaIn(mainConnection(), Chave, Dados);
}

void InsertClausulaIn(db::Connection &connection, int Chave, const db::Value &Dados)
{
    const QString column = valueColumnLine(Dados.type());
    if (column.isEmpty())
        throw ui::Error(QStringLiteral("Tipo de dado inválido!"));
    db::Query query(connection);
    query.setSql(insertLines(column));
    query.paramByName(QStringLiteral("CHAVE")).setAsInteger(Chave);
    query.paramByName(QStringLiteral("DADOS")).setValue(Dados);
    query.execute();
}

// Remembers how many exceptions are in flight now, so the destructor can tell a new one from one
// that was already unwinding when the writer was created.
ClausulaInWriter::ClausulaInWriter(db::Connection &connection, int Chave)
    : m_connection(connection)
    , m_chave(Chave)
    , m_uncaught(std::uncaught_exceptions())
{
}

// Does not send what is left, since a database error thrown from a destructor would end the
// program. It reports forgotten values, but keeps quiet after a failed flush or while a newer
// exception unwinds: created at a count of 0, the writer stays silent at 1. The assertion stops
// debug builds only.
ClausulaInWriter::~ClausulaInWriter()
{
    const int left = pending();
    if (left == 0 || m_failed || std::uncaught_exceptions() > m_uncaught)
        return;
    qWarning("ClausulaInWriter: %d value(s) of key %d were never sent (flush() not called)", left,
             m_chave);
    Q_ASSERT_X(false, "ClausulaInWriter", "values kept and never flushed");
}

int ClausulaInWriter::pending() const
{
    int count = 0;
    for (const Column &column : m_columns)
        count += static_cast<int>(column.values.size());
    return count;
}

// Nothing is sent yet. Values are grouped by column because one array statement can fill only one
// of them; there are at most three groups, so a linear search is enough. Within a group the order
// of insertion is kept, but not across groups.
void ClausulaInWriter::insert(const db::Value &Dados)
{
    const QString line = valueColumnLine(Dados.type());
    if (line.isEmpty())
        throw ui::Error(QStringLiteral("Tipo de dado inválido!"));
    auto found = std::find_if(m_columns.begin(), m_columns.end(),
                              [&line](const Column &column) { return column.line == line; });
    if (found == m_columns.end()) {
        m_columns.push_back(Column {line, {}});
        found = std::prev(m_columns.end());
    }
    found->values.push_back(Dados);
}

void ClausulaInWriter::flush()
{
    std::vector<Column> columns;
    // The writer is emptied before anything is sent. Values of a failed flush are therefore
    // dropped and a second flush() does not send them again; the writer can be filled anew after
    // either outcome.
    columns.swap(m_columns);
    try {
        for (Column &column : columns) {
            db::Query query(m_connection);
            query.setSql(insertLines(column.line));
            query.paramByName(QStringLiteral("CHAVE")).setAsInteger(m_chave);
            const size_t total = column.values.size();
            // Sends slices of at most MaxRowsPerArray values, the last one possibly shorter. With
            // a limit of 1000, 2500 values would go as 0 to 999, 1000 to 1999 and 2000 to 2499.
            // The key is bound once per column, outside the slices.
            for (size_t from = 0; from < total; from += MaxRowsPerArray) {
                const size_t to = std::min(total, from + size_t(MaxRowsPerArray));
                db::ParamArray sets;
                sets.setColumn(QStringLiteral("DADOS"),
                               std::vector<db::Value>(column.values.begin() + long(from),
                                                      column.values.begin() + long(to)));
                query.executeArray(sets);
            }
            column.values.clear();
        }
    } catch (...) {
        // Set before rethrowing so that the destructor does not add a warning about unsent values
        // to an error the caller already receives. Slices executed earlier are not undone here.
        m_failed = true;
        throw;
    }
}

} // namespace r120::session
