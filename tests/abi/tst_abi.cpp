#include "AbiThunks.h"
#include "session/DevDatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <cstdint>
#include <dlfcn.h>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>

// The exports called on 32-bit x86 exactly as the host calls them: through
// assembly thunks that put the arguments in EAX, EDX, ECX or push an 8-byte
// double, never through a C++ declaration of the library's conventions. A
// failure names the export and the check: the stack pointer (what the
// callee removed), a callee-saved register, or an argument that did not
// arrive.

namespace {

const char *const notAStdException = "<not a std::exception>";
const char *const stateQuery = "SELECT DEVDB_SESSION('USER'), DEVDB_SESSION('ROLE'), "
                               "DEVDB_SESSION('NLS'), KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL";
// What a callee that took its arguments from the stack would read.
constexpr std::uint32_t stackGarbage = 0x0BADF00D;
constexpr std::uint32_t decoyModal = 0x5A; // a low byte that no row passes in EDX
const char *const decoyCompany = "66";

std::uint32_t address(const void *p)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

QString hex(std::uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

// Runs one thunk call; the text of the exception that left it, empty when
// the call returned.
template<typename Call> QString thrownBy(Call call)
{
    try {
        call();
        return QString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QLatin1String(notAStdException);
    }
}

// The stack and register checks of a call that returned. `pushed` is what
// the thunk pushed as arguments; `removed` what the convention has the
// callee take off again.
QStringList frameFailures(const char *name, const AbiCall &call, int pushed, int removed)
{
    QStringList failures;
    const std::int64_t actual = std::int64_t(call.espAfter) - std::int64_t(call.espBefore) + pushed;
    if (actual != removed) {
        failures << QStringLiteral("%1: stack check: the export removed %2 bytes of arguments, "
                                   "the convention %3 (ESP %4 before the call, %5 after)")
                        .arg(QLatin1String(name))
                        .arg(actual)
                        .arg(removed ? QStringLiteral("removes %1").arg(removed)
                                     : QStringLiteral("leaves them all to the caller"))
                        .arg(hex(call.espBefore), hex(call.espAfter));
    }
    const struct
    {
        const char *reg;
        std::uint32_t before, after;
    } saved[] = {{"EBX", R120_ABI_EBX, call.ebx},
                 {"ESI", R120_ABI_ESI, call.esi},
                 {"EDI", R120_ABI_EDI, call.edi}};
    for (const auto &r : saved) {
        if (r.before != r.after) {
            failures << QStringLiteral("%1: register check: callee-saved %2 is %3 after the call, "
                                       "%4 before")
                            .arg(QLatin1String(name), QLatin1String(r.reg), hex(r.after),
                                 hex(r.before));
        }
    }
    return failures;
}

// Fails the test function with every failed check of one call.
#define VERIFY_FRAME(name, call, pushed, removed)                                                  \
    do {                                                                                           \
        const QStringList failures_ = frameFailures(name, call, pushed, removed);                  \
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(QLatin1Char('\n'))));              \
    } while (false)

// The built library, loaded as the host loads it. Its functions are only
// addresses here; the thunks know the conventions.
class Library
{
public:
    Library()
    {
        m_handle = dlopen(R120_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            m_error = QString::fromLocal8Bit(dlerror());
            return;
        }
        dbSyncXE = resolve("DBSyncXE");
        setEmpresa = resolve("SetEmpresa");
        libExit = resolve("LibExit");
        report = resolve("Ex_F_RDisponibilidadeQuartos");
        m_query
            = reinterpret_cast<const char *(*)(const char *)>(resolve("r120_test_session_query"));
        m_takeReportFlag = reinterpret_cast<int (*)()>(resolve("r120_test_take_report_flag"));
    }
    ~Library()
    {
        if (!m_handle)
            return;
        if (libExit)
            reinterpret_cast<void (*)()>(libExit)();
        dlclose(m_handle);
    }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    bool isValid() const { return m_handle && m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // The first row of `sql` on the session, "a|b|c"; "ERROR: ..." on failure.
    QString query(const char *sql) const
    {
        QString row;
        const QString error = thrownBy([&] { row = QString::fromUtf8(m_query(sql)); });
        return error.isEmpty() ? row : QStringLiteral("ERROR: ") + error;
    }
    // The modal flag that the last Ex_F_RDisponibilidadeQuartos call handed
    // on, -1 when none came since the last look.
    int takeReportFlag() const { return m_takeReportFlag(); }

    void *dbSyncXE = nullptr;
    void *setEmpresa = nullptr;
    void *libExit = nullptr;
    void *report = nullptr;

private:
    void *resolve(const char *name)
    {
        void *symbol = dlsym(m_handle, name);
        if (!symbol)
            m_error += QStringLiteral("%1 is not exported; ").arg(QLatin1String(name));
        return symbol;
    }

    void *m_handle = nullptr;
    QString m_error;
    const char *(*m_query)(const char *) = nullptr;
    int (*m_takeReportFlag)() = nullptr;
};

// Probes compiled here with known conventions: they show that the thunks and
// checks tell the conventions apart.
struct ProbeSeen
{
    std::uint32_t a = 0, b = 0, c = 0;
    double value = 0;
};
ProbeSeen probeSeen;

__attribute__((regparm(3), noinline)) void registerProbe(std::uint32_t a, std::uint32_t b,
                                                         std::uint32_t c)
{
    probeSeen.a = a;
    probeSeen.b = b;
    probeSeen.c = c;
}
__attribute__((noinline)) void cdeclProbe(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    probeSeen.a = a;
    probeSeen.b = b;
    probeSeen.c = c;
}
__attribute__((stdcall, noinline)) void stdcallProbe(double value)
{
    probeSeen.value = value;
}
__attribute__((noinline)) void cdeclDoubleProbe(double value)
{
    probeSeen.value = value;
}
__attribute__((regparm(3), noinline)) void throwingProbe(std::uint32_t, std::uint32_t,
                                                         std::uint32_t)
{
    throw std::runtime_error("probe");
}
__attribute__((regparm(3), noinline)) void registerClobberingProbe(std::uint32_t, std::uint32_t,
                                                                   std::uint32_t)
{
    // Overwrites EBX and ESI behind the compiler's back, so that nothing
    // restores them: a broken export would look like this.
    asm volatile("movl $0, %%ebx\n\tmovl $0, %%esi" ::: "memory");
}

} // namespace

class tst_Abi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DevDatabase> m_db;

    QByteArray settings(const QByteArray &company) const
    {
        return "SERVER NAME=" + m_db->setting().toLocal8Bit() + "\r\nUSER NAME=" + DevDatabase::User
            + "\r\nPASSWORD=" + DevDatabase::Password + "\r\nDEFAULT COMPANY=" + company + "\r\n";
    }
    QString sessionState(const QByteArray &company) const
    {
        return QStringLiteral("%1|KORVA_USER|1|%2")
            .arg(QLatin1String(DevDatabase::User), QString::fromLatin1(company));
    }

    // DBSyncXE through the register thunk: `settings` in ECX; the stack
    // holds a decoy text with company 66 where a stack-reading export would
    // look for its third argument.
    QString callDBSyncXE(Library &lib, std::uint32_t eax, std::uint32_t edx, const QByteArray &text,
                         AbiCall &call)
    {
        const QByteArray decoy = settings(decoyCompany);
        const std::uint32_t stack[3] = {stackGarbage, stackGarbage, address(decoy.constData())};
        return thrownBy([&] {
            r120_abi_call_register(lib.dbSyncXE, eax, edx, address(text.constData()), stack, &call);
        });
    }
    QString callSetEmpresa(Library &lib, double code, AbiCall &call)
    {
        return thrownBy([&] { r120_abi_call_stdcall_double(lib.setEmpresa, code, &call); });
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<DevDatabase>();
        qputenv("R120_ROLE_PASSWORD", DevDatabase::RolePassword);
    }

    // The checks themselves: a probe of the wrong convention is caught.
    void thunksTellConventionsApart()
    {
        const std::uint32_t stack[3] = {0xA1, 0xA2, 0xA3};
        AbiCall call;
        probeSeen = {};
        r120_abi_call_register(reinterpret_cast<const void *>(&registerProbe), 0xE1, 0xE2, 0xE3,
                               stack, &call);
        QCOMPARE(probeSeen.a, 0xE1u);
        QCOMPARE(probeSeen.b, 0xE2u);
        QCOMPARE(probeSeen.c, 0xE3u);
        VERIFY_FRAME("registerProbe", call, 0, 0);

        probeSeen = {};
        r120_abi_call_register(reinterpret_cast<const void *>(&cdeclProbe), 0xE1, 0xE2, 0xE3, stack,
                               &call);
        QCOMPARE(probeSeen.c, 0xA3u); // read the stack, not ECX

        r120_abi_call_stdcall_double(reinterpret_cast<const void *>(&stdcallProbe), 2.5, &call);
        QCOMPARE(probeSeen.value, 2.5);
        VERIFY_FRAME("stdcallProbe", call, 8, 8);

        r120_abi_call_stdcall_double(reinterpret_cast<const void *>(&cdeclDoubleProbe), 3.5, &call);
        QCOMPARE(probeSeen.value, 3.5);
        const QStringList cdeclFailures = frameFailures("cdeclDoubleProbe", call, 8, 8);
        QCOMPARE(cdeclFailures.size(), 1);
        QVERIFY2(cdeclFailures.front().startsWith(
                     QLatin1String("cdeclDoubleProbe: stack check: the export removed 0 bytes")),
                 qPrintable(cdeclFailures.front()));

        r120_abi_call_register(reinterpret_cast<const void *>(&registerClobberingProbe), 0, 0, 0,
                               stack, &call);
        const QStringList clobbered = frameFailures("registerClobberingProbe", call, 0, 0);
        QCOMPARE(clobbered.size(), 2);
        QVERIFY2(clobbered.join(QLatin1Char('\n')).contains(QLatin1String("EBX is 0x00000000")),
                 qPrintable(clobbered.join(QLatin1Char('\n'))));

        // An exception passes the thunk and leaves this frame intact.
        volatile int kept = 42;
        QCOMPARE(thrownBy([&] {
                     r120_abi_call_register(reinterpret_cast<const void *>(&throwingProbe), 0, 0, 0,
                                            stack, &call);
                 }),
                 QStringLiteral("probe"));
        QCOMPARE(kept, 42);
    }

    void dbSyncXE_data()
    {
        QTest::addColumn<quint32>("eax");
        QTest::addColumn<quint32>("edx");
        QTest::addColumn<QByteArray>("company");

        // EAX and EDX carry arguments that the library never reads.
        QTest::newRow("zeros") << 0u << 0u << QByteArray("12");
        QTest::newRow("all ones") << 0xFFFFFFFFu << 0xFFFFFFFFu << QByteArray("3");
        QTest::newRow("pointer-like garbage") << 0xDEADBEEFu << 0x00000010u << QByteArray("1");
    }
    void dbSyncXE()
    {
        QFETCH(quint32, eax);
        QFETCH(quint32, edx);
        QFETCH(QByteArray, company);
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));

        AbiCall call;
        const QString error = callDBSyncXE(lib, eax, edx, settings(company), call);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("DBSyncXE raised: ") + error));
        VERIFY_FRAME("DBSyncXE", call, 0, 0);

        const QString state = lib.query(stateQuery);
        QVERIFY2(state != sessionState(decoyCompany),
                 "DBSyncXE: argument check: the settings were read from the stack (the decoy's "
                 "company 66), not from ECX");
        QVERIFY2(state == sessionState(company),
                 qPrintable(QStringLiteral("DBSyncXE: argument check: the settings in ECX were "
                                           "not applied: session %1, expected %2")
                                .arg(state, sessionState(company))));
    }

    void setEmpresa_data()
    {
        QTest::addColumn<double>("code");
        QTest::addColumn<QString>("company"); // as the session reports it

        QTest::newRow("whole") << 7.0 << "7";
        QTest::newRow("fraction") << 7.25 << "7.25";
        QTest::newRow("zero") << 0.0 << "0";
        // Both halves of the double matter.
        QTest::newRow("large") << 123456789.5 << "123456789.5";
    }
    void setEmpresa()
    {
        QFETCH(double, code);
        QFETCH(QString, company);
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        AbiCall call;
        QCOMPARE(callDBSyncXE(lib, 0, 0, settings("1"), call), QString());

        const QString error = callSetEmpresa(lib, code, call);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("SetEmpresa raised: ") + error));
        // Stdcall: the export takes its 8 bytes off the stack.
        VERIFY_FRAME("SetEmpresa", call, 8, 8);

        const QString state = lib.query(stateQuery);
        QVERIFY2(state == sessionState(company.toLatin1()),
                 qPrintable(QStringLiteral("SetEmpresa: argument check: the double on the stack "
                                           "did not arrive: session %1, expected company %2")
                                .arg(state, company)));
    }

    void exFRDisponibilidadeQuartos_data()
    {
        QTest::addColumn<quint32>("edx");
        QTest::addColumn<int>("modal"); // what the library must see: the low byte
        QTest::addColumn<bool>("connected");

        // A modal call is made before DBSyncXE, where its clock check fails
        // and no modal window can hold the test up; a modeless one after it.
        QTest::newRow("modal 1") << 0x00000001u << 1 << false;
        QTest::newRow("modal 2") << 0x00000002u << 2 << false;
        QTest::newRow("low byte 0xFF") << 0x000000FFu << 0xFF << false;
        QTest::newRow("garbage above a set byte") << 0xABCDEF01u << 1 << false;
        QTest::newRow("256: low byte zero") << 0x00000100u << 0 << true;
        QTest::newRow("garbage above a zero byte") << 0xABCDEF00u << 0 << true;
        QTest::newRow("zero") << 0x00000000u << 0 << true;
    }
    void exFRDisponibilidadeQuartos()
    {
        QFETCH(quint32, edx);
        QFETCH(int, modal);
        QFETCH(bool, connected);
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        AbiCall call;
        if (connected)
            QCOMPARE(callDBSyncXE(lib, 0, 0, settings("1"), call), QString());
        QCOMPARE(lib.takeReportFlag(), -1);

        const std::uint32_t stack[3] = {stackGarbage, decoyModal, stackGarbage};
        const QString error = thrownBy(
            [&] { r120_abi_call_register(lib.report, 0xDEADBEEF, edx, 0xC0C0C0C0, stack, &call); });
        // The export may refuse (it raises until the report window exists,
        // and a modal call fails its clock check here), but only with a
        // std::exception; when it returns, its frame is checked too.
        QVERIFY2(error != QLatin1String(notAStdException),
                 "Ex_F_RDisponibilidadeQuartos raised something that is not a std::exception");
        if (error.isEmpty()) {
            VERIFY_FRAME("Ex_F_RDisponibilidadeQuartos", call, 0, 0);
        }

        const int seen = lib.takeReportFlag();
        QVERIFY2(seen != -1,
                 "Ex_F_RDisponibilidadeQuartos: argument check: the call never reached the "
                 "library module");
        QVERIFY2(seen != int(decoyModal),
                 "Ex_F_RDisponibilidadeQuartos: argument check: the modal flag was read from the "
                 "stack (the decoy 0x5a), not from EDX");
        QVERIFY2(seen == modal,
                 qPrintable(QStringLiteral("Ex_F_RDisponibilidadeQuartos: argument check: modal "
                                           "flag %1 arrived, expected %2, the low byte of EDX %3")
                                .arg(seen)
                                .arg(modal)
                                .arg(hex(edx))));
    }

    void libExit()
    {
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        AbiCall call;
        QCOMPARE(callDBSyncXE(lib, 0, 0, settings("1"), call), QString());
        QCOMPARE(lib.query(stateQuery), sessionState("1"));

        const std::uint32_t stack[3] = {stackGarbage, stackGarbage, stackGarbage};
        for (int round = 1; round <= 2; ++round) {
            // No arguments; whatever the registers hold means nothing.
            const QString error = thrownBy([&] {
                r120_abi_call_register(lib.libExit, 0xEAEAEAEA, 0xEDEDEDED, 0xECECECEC, stack,
                                       &call);
            });
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("LibExit raised: ") + error));
            VERIFY_FRAME("LibExit", call, 0, 0);
            const QString state = lib.query(stateQuery);
            QVERIFY2(state.startsWith(QLatin1String("ERROR: ")),
                     qPrintable(QStringLiteral("LibExit (call %1) left the session data module: %2")
                                    .arg(round)
                                    .arg(state)));
        }
        lib.libExit = nullptr; // released already
    }

    void exceptionsCrossTheThunks()
    {
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        AbiCall call;
        QByteArray wrong = settings("5");
        wrong.replace(DevDatabase::Password, "wrong");
        const QString refused = callDBSyncXE(lib, 0, 0, wrong, call);
        QVERIFY2(refused.startsWith(QLatin1String("ORA-01017")), qPrintable(refused));

        QCOMPARE(callDBSyncXE(lib, 0, 0, settings("5"), call), QString());
        const QString invalid = callSetEmpresa(lib, std::numeric_limits<double>::quiet_NaN(), call);
        QVERIFY2(invalid.startsWith(QStringLiteral("Código de empresa inválido")),
                 qPrintable(invalid));

        // Both frames unwound cleanly: the next calls work and check out.
        QCOMPARE(callSetEmpresa(lib, 8, call), QString());
        VERIFY_FRAME("SetEmpresa", call, 8, 8);
        QCOMPARE(lib.query(stateQuery), sessionState("8"));
    }
};

QTEST_APPLESS_MAIN(tst_Abi)
#include "tst_abi.moc"
