#pragma once

#include <QString>
#include <QTest>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Checks for code that may throw. Qt Test alone reports a thrown exception
// as "Caught unhandled exception"; these fail with the exception's own
// message instead. Library and database errors carry UTF-8 texts in what().
namespace r120::test {

// The text of the exception being handled; call only inside a catch block.
inline QString currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("<an exception that is not a std::exception>");
    }
}

// Runs `body`; returns the message of what it threw, a null string when it
// threw nothing.
template<typename Body> QString thrownMessage(Body &&body)
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        return currentExceptionText();
    }
    return QString();
}

// Runs `fn`, which must throw an E whose message contains `text` (any
// message when `text` is empty). Returns that E. Otherwise the test fails at
// the caller's line, saying what happened instead (nothing thrown, another
// exception and its message, or E with another message), and nothing is
// returned; the caller then returns:
//     const auto e = expectThrow<DatabaseError>([&] { c.open(); }, "ORA-01017");
//     if (!e)
//         return;
template<typename E, typename Fn>
std::optional<E> expectThrow(Fn &&fn, const QString &text = QString(),
                             const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    static_assert(std::is_base_of_v<std::exception, E>, "expectThrow checks std::exception types");
    QString failure;
    try {
        std::forward<Fn>(fn)();
        failure = QStringLiteral("nothing was thrown");
    } catch (const E &e) {
        const QString message = QString::fromUtf8(e.what());
        if (message.contains(text))
            return e;
        failure = QStringLiteral("the message \"%1\" does not contain \"%2\"").arg(message, text);
    } catch (...) {
        failure = QStringLiteral("another exception was thrown: ") + currentExceptionText();
    }
    QTest::qFail(qPrintable(failure), file, line);
    return std::nullopt;
}

// Runs `fn` and returns what it returns. When it throws, the test fails at
// the caller's line with the exception's message (a failed statement's SQL
// error, say) and an empty result comes back; the caller then returns:
//     const auto doc = checked([&] { return run.generate(); });
//     if (!doc)
//         return;
template<typename Fn>
std::invoke_result_t<Fn> checked(Fn &&fn, const char *file = __builtin_FILE(),
                                 int line = __builtin_LINE())
{
    try {
        return std::forward<Fn>(fn)();
    } catch (...) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected exception: ") + currentExceptionText()),
                     file, line);
    }
    return std::invoke_result_t<Fn>();
}

} // namespace r120::test

// Runs a statement that must not throw; an exception fails the test with the
// statement and the exception's message.
#define R120_CHECK(statement)                                                                      \
    do {                                                                                           \
        const QString r120Message_ = r120::test::thrownMessage([&] { statement; });                \
        if (!r120Message_.isNull())                                                                \
            QFAIL(qPrintable(QString::fromUtf8(#statement " threw: ") + r120Message_));            \
    } while (false)
