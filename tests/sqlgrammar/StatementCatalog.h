#pragma once

#include <QString>
#include <vector>

// One statement text the library can send, named by where it comes from.
struct CatalogStatement
{
    QString name;
    QString text;
};

// Every statement text the library can send to the plant's server, taken
// from the code that builds or sends it, never copied: the report's
// statement builders are called, and the session set-up, the company switch
// and the database utilities are run against a throw-away development
// database while a statement monitor on the connection records each text as
// it goes to the driver.
//
// A new statement is one line in StatementCatalog.cpp: add(name, builder())
// for a builder, or sent(name, [&] { call(connection); }) for code that
// sends it.
class StatementCatalog
{
public:
    // The role password the session set-up sends while collecting; the
    // golden text shows it masked.
    static constexpr const char *RolePassword = "senha-do-papel";

    // Raises whatever the collecting code raises.
    static std::vector<CatalogStatement> collect();

    // The statements as a reviewer or a DBA reads them: each after a
    // "-- name" line and followed by a line holding "/", the role password
    // masked.
    static QString golden(const std::vector<CatalogStatement> &statements);
};
