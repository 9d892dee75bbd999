#pragma once

#include "platform/db/Value.h"

#include <QImage>
#include <optional>
#include <vector>

namespace r120::db {
class Connection;
class Query;
} // namespace r120::db

namespace r120::session {

// Short statements that every window uses, each on its own query object on
// the main connection (Global_Library->DBXConnection), released whatever
// happens. A closed connection opens itself first, which runs the session
// set-up. The overloads taking a connection do the same on that one.

// The database server's current date and time (days since 1899-12-30).
double GetDataServidor();
double GetDataServidor(db::Connection &connection);

// The working company's logo, a Windows bitmap (BMP) from
// KORVA_FIS.EMPRESA.LOGOTIPO; empty when there is no row, no picture, a
// picture in another format, or any failure. Never raises.
std::optional<QImage> GetLogotipoEmpresa() noexcept;
std::optional<QImage> GetLogotipoEmpresa(db::Connection &connection) noexcept;

// Removes every row of a filter key from KORVA.CLAUSULA_IN.
void DeleteClausulaIn(int Chave);
void DeleteClausulaIn(db::Connection &connection, int Chave);

// Adds one value to a filter key; its type tag chooses the column:
// integers of 16 and 32 bits, unsigned bytes, floats, doubles and currency
// go to NUMERO, date-times to DATA, texts to CARACTER. Any other type
// raises "Tipo de dado inválido!" before anything reaches the server.
void InsertClausulaIn(int Chave, const db::Value &Dados);
void InsertClausulaIn(db::Connection &connection, int Chave, const db::Value &Dados);

// InsertClausulaIn for many values of one key: insert() checks each value's
// type as that call does and keeps it; flush() sends the values kept, one
// array execution per column (one round trip each where the driver can),
// each value its own row: a value given twice is two rows.
//
// Whoever fills a writer calls flush() before letting it go. The destructor
// cannot report a failure, so it sends nothing: values still kept when the
// writer goes are dropped, which is what a failure on the way (an
// exception leaving the caller, or a failed flush) should do. A writer
// that goes with values never flushed and no failure is a caller's fault:
// it asserts in debug builds and warns in release builds.
class ClausulaInWriter
{
public:
    ClausulaInWriter(db::Connection &connection, int Chave);
    ~ClausulaInWriter();
    ClausulaInWriter(const ClausulaInWriter &) = delete;
    ClausulaInWriter &operator=(const ClausulaInWriter &) = delete;

    // Keeps a value; "Tipo de dado inválido!" for a type with no column,
    // nothing kept then.
    void insert(const db::Value &Dados);
    // Sends every value kept; database errors propagate, and the values of
    // a column that failed are dropped with the rest.
    void flush();
    // Values kept and not sent yet.
    int pending() const;

    // Values sent in one array execution at most.
    static constexpr int MaxRowsPerArray = 8192;

private:
    struct Column
    {
        QString line; // the statement's only variable part
        std::vector<db::Value> values;
    };

    db::Connection &m_connection;
    int m_chave;
    std::vector<Column> m_columns;
    int m_uncaught = 0; // exceptions in flight when the writer was made
    bool m_failed = false;
};

} // namespace r120::session
