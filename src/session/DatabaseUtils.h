#pragma once

#include "platform/db/Value.h"

#include <QImage>
#include <memory>
#include <optional>
#include <utility>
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

// InsertClausulaIn for many values of one key, each inserted as that call
// does, through one prepared statement per column instead of one per value.
class ClausulaInWriter
{
public:
    ClausulaInWriter(db::Connection &connection, int Chave);
    ~ClausulaInWriter();
    ClausulaInWriter(const ClausulaInWriter &) = delete;
    ClausulaInWriter &operator=(const ClausulaInWriter &) = delete;

    void insert(const db::Value &Dados);

private:
    db::Connection &m_connection;
    int m_chave;
    // by the column's line, which is also the statement's only variable part
    std::vector<std::pair<QString, std::unique_ptr<db::Query>>> m_inserts;
};

} // namespace r120::session
