#pragma once

#include "platform/db/DatabaseError.h"

#include <QString>
#include <QTest>
#include <exception>
#include <optional>

// Runs a statement that must not throw; an exception fails the test with its
// message (Qt Test alone would only say that something was thrown).
#define R120_NO_THROW(statement)                                                                   \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const std::exception &e_) {                                                       \
            QFAIL(qPrintable(QStringLiteral("unexpected exception: ")                              \
                             + QString::fromUtf8(e_.what())));                                     \
        }                                                                                          \
    } while (false)

// The DatabaseError a call raises, or nothing when it returns normally. Any
// other exception goes on to the test.
template<typename Call> std::optional<r120::db::DatabaseError> databaseErrorOf(Call call)
{
    try {
        call();
    } catch (const r120::db::DatabaseError &e) {
        return e;
    }
    return std::nullopt;
}

// Binds `error` to the DatabaseError that `statement` must raise; fails the
// test when it raises none.
#define R120_EXPECT_DB_ERROR(error, statement)                                                     \
    const std::optional<r120::db::DatabaseError> error##Opt_                                       \
        = databaseErrorOf([&] { statement; });                                                     \
    QVERIFY2(error##Opt_.has_value(), "a DatabaseError was expected: " #statement);                \
    const r120::db::DatabaseError &error = *error##Opt_
