#include "library/ExportBoundary.h"

#include <QtTest>
#include <cstdint>
#include <stdexcept>

using r120::library::ExportBoundary;

// The boundary in this process, on Linux: the library's work runs with the
// platform's floating-point control words whatever the host keeps, the
// host's come back on every way out, and an error leaves as the C++
// exception it was (the Windows side runs under wine64 in
// scripts/test-windows.sh).

namespace {

// x87 bits 6 and 7 are reserved; MXCSR without its exception flags.
constexpr std::uint16_t x87ControlBits = 0x1F3F;
constexpr std::uint32_t mxcsrControlBits = 0xFFC0;

struct ControlWords
{
    std::uint16_t x87 = 0;
    std::uint32_t mxcsr = 0;
};

ControlWords current()
{
    ControlWords words;
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(words.x87), "=m"(words.mxcsr));
    words.x87 &= x87ControlBits;
    words.mxcsr &= mxcsrControlBits;
    return words;
}

void load(const ControlWords &words)
{
    asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" ::"m"(words.x87), "m"(words.mxcsr));
}

// The x87 exception flags pending now.
std::uint16_t pendingX87Flags()
{
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=m"(status));
    return status & 0x3F;
}

// An x87 division by zero: the flag it raises is left pending.
void divideByZero()
{
    asm volatile("fld1\n\tfldz\n\tfdivrp\n\tfstp %%st(0)" ::: "memory");
}

int logCalls = 0;
void countingLog(const char *, const char *) noexcept
{
    ++logCalls;
}

// Puts this process's control words back, whatever a test left.
class ControlWordsGuard
{
public:
    ControlWordsGuard()
        : m_saved(current())
    {
    }
    ~ControlWordsGuard() { load(m_saved); }
    ControlWordsGuard(const ControlWordsGuard &) = delete;
    ControlWordsGuard &operator=(const ControlWordsGuard &) = delete;

private:
    ControlWords m_saved;
};

} // namespace

Q_DECLARE_METATYPE(ControlWords)

class tst_ExportBoundary : public QObject
{
    Q_OBJECT

private slots:
    void returnsWhatTheBodyReturns()
    {
        QCOMPARE(ExportBoundary::run("r120t", &countingLog, [] { return 42; }), 42);
        int reached = 0;
        ExportBoundary::run("r120t", &countingLog, [&] { reached = 1; });
        QCOMPARE(reached, 1);
    }

    void libraryRunsWithItsOwnControlWords_data()
    {
        QTest::addColumn<ControlWords>("host");
        QTest::newRow("platform's") << ControlWords {0x037F & x87ControlBits, 0x1F80};
        // Invalid operation, division by zero and overflow unmasked.
        QTest::newRow("plant host's") << ControlWords {0x1332, 0x1900};
    }
    void libraryRunsWithItsOwnControlWords()
    {
        QFETCH(ControlWords, host);
        const ControlWordsGuard guard;
        ControlWords inside;
        load(host);
        ExportBoundary::run("r120t", &countingLog, [&] {
            inside = current();
            divideByZero();
        });
        const std::uint16_t pending = pendingX87Flags();
        const ControlWords after = current();
        load(ControlWords {0x037F, 0x1F80});

        QCOMPARE(inside.x87, std::uint16_t(0x037F & x87ControlBits));
        QCOMPARE(inside.mxcsr, std::uint32_t(0x1F80));
        QCOMPARE(after.x87, host.x87);
        QCOMPARE(after.mxcsr, host.mxcsr);
        // Under the host's unmasked exceptions a pending flag would fire at
        // its next x87 instruction.
        QCOMPARE(pending, std::uint16_t(0));
    }

    void errorLeavesAsItCameWithTheHostsControlWords()
    {
#if defined(_WIN32)
        QSKIP(
            "On Windows the error leaves as a structured exception: tests/windows/boundary_host.c "
            "catches it in a C host (scripts/test-windows.sh)");
#endif
        const ControlWordsGuard guard;
        const ControlWords host {0x1332, 0x1900};
        logCalls = 0;
        ControlWords atCatch;
        QString message;
        load(host);
        try {
            ExportBoundary::run("r120t", &countingLog,
                                [] { throw std::runtime_error("ORA-01017: senha inválida"); });
        } catch (const std::runtime_error &e) {
            atCatch = current();
            message = QString::fromUtf8(e.what());
        }
        load(ControlWords {0x037F, 0x1F80});
        QCOMPARE(message, QStringLiteral("ORA-01017: senha inválida"));
        QCOMPARE(atCatch.x87, host.x87);
        QCOMPARE(atCatch.mxcsr, host.mxcsr);
        // The failure log belongs to the Windows side.
        QCOMPARE(logCalls, 0);
    }

    void processExitDetachReleasesNothing()
    {
        int reserved = 0;
        QVERIFY(ExportBoundary::releasesOnDetach(nullptr)); // FreeLibrary
        QVERIFY(!ExportBoundary::releasesOnDetach(&reserved)); // process exit
    }
};

QTEST_APPLESS_MAIN(tst_ExportBoundary)
#include "tst_exportboundary.moc"
