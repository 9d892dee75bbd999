#pragma once

#include <QString>
#include <QTest>
#include <exception>

// Qt Test alone reports a thrown exception as "Caught unhandled exception";
// these checks fail with the exception's own message instead. Library and
// database errors carry UTF-8 texts in what().
namespace r120::test {

// Runs `body`; returns the message of what it threw, a null string when it
// threw nothing.
template<typename Body> QString thrownMessage(Body &&body)
{
    try {
        body();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("<an exception that is not a std::exception>");
    }
    return QString();
}

} // namespace r120::test

// The statement must not throw; the test fails with the message when it does.
#define R120_VERIFY_NO_THROW(statement)                                                            \
    do {                                                                                           \
        const QString r120Message_ = r120::test::thrownMessage([&] { statement; });                \
        if (!r120Message_.isNull())                                                                \
            QFAIL(qPrintable(QStringLiteral("unexpected exception: ") + r120Message_));            \
    } while (false)

// The statement must throw with exactly `message`.
#define R120_VERIFY_THROWS_MESSAGE(statement, message)                                             \
    do {                                                                                           \
        const QString r120Message_ = r120::test::thrownMessage([&] { statement; });                \
        if (r120Message_.isNull())                                                                 \
            QFAIL("no exception was thrown");                                                      \
        QCOMPARE(r120Message_, QString(message));                                                  \
    } while (false)
