#include "AbiThunks.h"
#include "session/DevDatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>

// The exports called on 32-bit x86 exactly as the plant's host calls them:
// through an assembly thunk that puts the arguments in EAX, EDX, ECX or on
// the stack, with the stack pointer at each remainder modulo 16 (a host that
// is not a GCC program keeps only 4-byte alignment) and with the host's x87
// control word, never through a C++ declaration of the library's
// conventions. A failure names the export and the check: the stack pointer
// (what the callee removed), a callee-saved register, the direction flag,
// a floating-point control word, or an argument that did not arrive.

namespace {

const char *const notAStdException = "<not a std::exception>";
const char *const stateQuery = "SELECT DEVDB_SESSION('USER'), DEVDB_SESSION('ROLE'), "
                               "DEVDB_SESSION('NLS'), KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL";
const char *const decoyCompany = "66";
// The low byte of the decoy's address: what a callee that took the modal
// flag from the stack would see.
constexpr std::uint32_t decoyModal = 0x5A;
constexpr std::uint32_t directionFlag = 1u << 10;
// The bits that count: x87 bits 6 and 7 are reserved (bit 6 reads back as 1
// on most processors); MXCSR without its exception flags.
constexpr std::uint16_t x87ControlBits = 0x1F3F;
constexpr std::uint32_t mxcsrControlBits = 0xFFC0;

// The words the library must not read (the registers and stack slots that a
// wrong convention would take an argument from) all point at one decoy:
// settings text with company 66, at an address whose low byte is 0x5A. An
// export that reads the wrong place finds a valid text or flag instead of
// crashing, and the argument checks tell which place it read.
alignas(256) char decoyBlock[4096];

std::uint32_t address(const void *p)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

std::uint32_t decoy()
{
    return address(decoyBlock + decoyModal);
}

QString hex(std::uint32_t value, int digits = 8)
{
    return QStringLiteral("0x%1").arg(value, digits, 16, QLatin1Char('0'));
}

// How the calling program treats the stack and the floating-point unit.
struct Host
{
    std::uint32_t misalignment = 0; // ESP modulo 16 at the call
    std::uint16_t x87ControlWord = 0x037F;
    std::uint32_t mxcsr = 0x1F80;
};

// The platform's control words, and those of the plant's host, whose
// runtime keeps the x87 control word 0x1332 (invalid operation, division by
// zero and overflow raise); its MXCSR 0x1900 unmasks the same three.
const Host platformHost;
const Host plantHost = {0, 0x1332, 0x1900};

// One row per stack remainder, with each set of control words.
void addHostRows()
{
    QTest::addColumn<Host>("host");
    for (const Host &base : {platformHost, plantHost}) {
        for (std::uint32_t misalignment : {0u, 4u, 8u, 12u}) {
            Host host = base;
            host.misalignment = misalignment;
            QTest::addRow("ESP%%16=%u, x87 %s", misalignment,
                          qPrintable(hex(base.x87ControlWord, 4)))
                << host;
        }
    }
}

// This process's own floating-point state, given back after a call that
// raised (the thunk gives it back itself when the callee returns).
class FloatingPointGuard
{
public:
    FloatingPointGuard() { asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(m_x87), "=m"(m_mxcsr)); }
    ~FloatingPointGuard()
    {
        asm volatile("cld\n\tfnclex\n\tfldcw %0\n\tldmxcsr %1" ::"m"(m_x87), "m"(m_mxcsr));
    }
    FloatingPointGuard(const FloatingPointGuard &) = delete;
    FloatingPointGuard &operator=(const FloatingPointGuard &) = delete;

    static std::uint16_t x87()
    {
        std::uint16_t value;
        asm volatile("fnstcw %0" : "=m"(value));
        return value;
    }
    static std::uint32_t mxcsr()
    {
        std::uint32_t value;
        asm volatile("stmxcsr %0" : "=m"(value));
        return value;
    }

private:
    std::uint16_t m_x87 = 0;
    std::uint32_t m_mxcsr = 0;
};

// One call through the thunk.
struct HostCall
{
    QString error; // the exception's text; empty when the call returned
    AbiCall frame; // filled when it returned
    std::uint16_t x87AtCatch = 0; // when it raised, as the handler found them
    std::uint32_t mxcsrAtCatch = 0;
};

HostCall callAsHost(const AbiSetup &setup)
{
    HostCall call;
    const FloatingPointGuard guard;
    try {
        r120_abi_call(&setup, &call.frame);
    } catch (const std::exception &e) {
        call.x87AtCatch = FloatingPointGuard::x87();
        call.mxcsrAtCatch = FloatingPointGuard::mxcsr();
        call.error = QString::fromUtf8(e.what());
        if (call.error.isEmpty())
            call.error = QStringLiteral("<empty message>");
    } catch (...) {
        call.x87AtCatch = FloatingPointGuard::x87();
        call.mxcsrAtCatch = FloatingPointGuard::mxcsr();
        call.error = QLatin1String(notAStdException);
    }
    return call;
}

// Register convention: EAX, EDX, ECX as given, the decoy in every stack slot.
AbiSetup registerCall(const void *fn, const Host &host, std::uint32_t eax, std::uint32_t edx,
                      std::uint32_t ecx)
{
    AbiSetup setup;
    setup.fn = fn;
    setup.eax = eax;
    setup.edx = edx;
    setup.ecx = ecx;
    for (std::uint32_t &word : setup.stack)
        word = decoy();
    setup.misalignment = host.misalignment;
    setup.x87ControlWord = host.x87ControlWord;
    setup.mxcsr = host.mxcsr;
    return setup;
}

// Stdcall with one 8-byte double on the stack; the decoy in the registers
// and the stack slots above the double.
AbiSetup stdcallDouble(const void *fn, const Host &host, double value)
{
    AbiSetup setup = registerCall(fn, host, decoy(), decoy(), decoy());
    std::memcpy(setup.stack, &value, sizeof value);
    return setup;
}

// The checks of a call that returned. `removed` is what the convention has
// the callee take off the stack.
QStringList frameFailures(const char *name, const AbiSetup &setup, const HostCall &call,
                          int removed)
{
    QStringList failures;
    const AbiCall &frame = call.frame;
    const std::int64_t actual = std::int64_t(frame.espAfter) - std::int64_t(frame.espBefore);
    if (actual != removed) {
        failures << QStringLiteral("%1: stack check: the export removed %2 bytes of arguments, "
                                   "the convention %3 (ESP %4 before the call, %5 after)")
                        .arg(QLatin1String(name))
                        .arg(actual)
                        .arg(removed ? QStringLiteral("removes %1").arg(removed)
                                     : QStringLiteral("leaves them all to the caller"))
                        .arg(hex(frame.espBefore), hex(frame.espAfter));
    }
    const struct
    {
        const char *reg;
        std::uint32_t before, after;
    } saved[] = {{"EBX", R120_ABI_EBX, frame.ebx},
                 {"ESI", R120_ABI_ESI, frame.esi},
                 {"EDI", R120_ABI_EDI, frame.edi},
                 {"EBP", R120_ABI_EBP, frame.ebp}};
    for (const auto &r : saved) {
        if (r.before != r.after) {
            failures << QStringLiteral("%1: register check: callee-saved %2 is %3 after the call, "
                                       "%4 before")
                            .arg(QLatin1String(name), QLatin1String(r.reg), hex(r.after),
                                 hex(r.before));
        }
    }
    if (frame.eflags & directionFlag)
        failures << QStringLiteral("%1: flag check: the direction flag is set after the call")
                        .arg(QLatin1String(name));
    const std::uint16_t x87 = frame.x87ControlWord & 0xFFFF;
    if ((x87 & x87ControlBits) != (setup.x87ControlWord & x87ControlBits)) {
        failures << QStringLiteral("%1: x87 check: control word %2 after the call, %3 before")
                        .arg(QLatin1String(name), hex(x87, 4), hex(setup.x87ControlWord, 4));
    }
    if ((frame.mxcsr & mxcsrControlBits) != (setup.mxcsr & mxcsrControlBits)) {
        failures << QStringLiteral("%1: MXCSR check: %2 after the call, %3 before")
                        .arg(QLatin1String(name), hex(frame.mxcsr, 4), hex(setup.mxcsr, 4));
    }
    return failures;
}

// The checks of a call that raised: the handler finds the host's
// floating-point state, not the library's.
QStringList raiseFailures(const char *name, const AbiSetup &setup, const HostCall &call)
{
    QStringList failures;
    if (call.error == QLatin1String(notAStdException))
        failures << QStringLiteral("%1 raised something that is not a std::exception")
                        .arg(QLatin1String(name));
    if ((call.x87AtCatch & x87ControlBits) != (setup.x87ControlWord & x87ControlBits)) {
        failures << QStringLiteral("%1: x87 check: the handler found control word %2, the host "
                                   "had %3")
                        .arg(QLatin1String(name), hex(call.x87AtCatch, 4),
                             hex(setup.x87ControlWord, 4));
    }
    if ((call.mxcsrAtCatch & mxcsrControlBits) != (setup.mxcsr & mxcsrControlBits)) {
        failures << QStringLiteral("%1: MXCSR check: the handler found %2, the host had %3")
                        .arg(QLatin1String(name), hex(call.mxcsrAtCatch, 4), hex(setup.mxcsr, 4));
    }
    return failures;
}

// A call that must return: fails the test function with the exception or
// with every failed check.
#define VERIFY_RETURNED(name, setup, call, removed)                                                \
    do {                                                                                           \
        QVERIFY2((call).error.isEmpty(),                                                           \
                 qPrintable(QStringLiteral(name " raised: ") + (call).error));                     \
        const QStringList failures_ = frameFailures(name, setup, call, removed);                   \
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(QLatin1Char('\n'))));              \
    } while (false)

// A call that must raise.
#define VERIFY_RAISED(name, setup, call)                                                           \
    do {                                                                                           \
        QVERIFY2(!(call).error.isEmpty(), name " returned; it should have raised");                \
        const QStringList failures_ = raiseFailures(name, setup, call);                            \
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(QLatin1Char('\n'))));              \
    } while (false)

// The test build of the library, loaded as the host loads it. Its
// functions are only addresses here; the thunk knows the conventions.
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
        try {
            return QString::fromUtf8(m_query(sql));
        } catch (const std::exception &e) {
            return QStringLiteral("ERROR: ") + QString::fromUtf8(e.what());
        }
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

// Probes compiled here with known conventions: they show that the thunk and
// the checks tell the conventions apart.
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

Q_DECLARE_METATYPE(Host)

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

    // DBSyncXE as the host calls it: `text` in ECX, the decoy in EAX, EDX
    // and where a stack-reading export would look for its arguments.
    AbiSetup dbSyncXECall(const Library &lib, const Host &host, const char *text) const
    {
        return registerCall(lib.dbSyncXE, host, decoy(), decoy(), address(text));
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<DevDatabase>();
        qputenv("R120_ROLE_PASSWORD", DevDatabase::RolePassword);
        const QByteArray decoyText = settings(decoyCompany);
        QVERIFY(decoyModal + decoyText.size() < sizeof decoyBlock);
        std::memcpy(decoyBlock + decoyModal, decoyText.constData(), decoyText.size() + 1);
        QCOMPARE(decoy() & 0xFF, decoyModal);
    }

    // The checks themselves: a probe of the wrong convention is caught.
    void thunkTellsConventionsApart()
    {
        for (std::uint32_t misalignment : {0u, 4u, 8u, 12u}) {
            const Host host = {misalignment, 0x1332, 0x1900};
            probeSeen = {};
            AbiSetup setup = registerCall(reinterpret_cast<const void *>(&registerProbe), host,
                                          0xE1, 0xE2, 0xE3);
            HostCall call = callAsHost(setup);
            QCOMPARE(probeSeen.a, 0xE1u);
            QCOMPARE(probeSeen.b, 0xE2u);
            QCOMPARE(probeSeen.c, 0xE3u);
            VERIFY_RETURNED("registerProbe", setup, call, 0);
            QCOMPARE(call.frame.espBefore % 16, misalignment);
        }

        probeSeen = {};
        AbiSetup setup = registerCall(reinterpret_cast<const void *>(&cdeclProbe), platformHost,
                                      0xE1, 0xE2, 0xE3);
        callAsHost(setup);
        QCOMPARE(probeSeen.c, decoy()); // read the stack, not ECX

        setup = stdcallDouble(reinterpret_cast<const void *>(&stdcallProbe), plantHost, 2.5);
        HostCall call = callAsHost(setup);
        QCOMPARE(probeSeen.value, 2.5);
        VERIFY_RETURNED("stdcallProbe", setup, call, 8);

        setup = stdcallDouble(reinterpret_cast<const void *>(&cdeclDoubleProbe), plantHost, 3.5);
        call = callAsHost(setup);
        QCOMPARE(probeSeen.value, 3.5);
        const QStringList cdeclFailures = frameFailures("cdeclDoubleProbe", setup, call, 8);
        QCOMPARE(cdeclFailures.size(), 1);
        QVERIFY2(cdeclFailures.front().startsWith(
                     QLatin1String("cdeclDoubleProbe: stack check: the export removed 0 bytes")),
                 qPrintable(cdeclFailures.front()));

        setup = registerCall(reinterpret_cast<const void *>(&registerClobberingProbe), platformHost,
                             0, 0, 0);
        call = callAsHost(setup);
        const QStringList clobbered = frameFailures("registerClobberingProbe", setup, call, 0);
        QCOMPARE(clobbered.size(), 2);
        QVERIFY2(clobbered.join(QLatin1Char('\n')).contains(QLatin1String("EBX is 0x00000000")),
                 qPrintable(clobbered.join(QLatin1Char('\n'))));

        // Stack, EBP, direction flag, x87 control word and MXCSR all wrong.
        setup = registerCall(reinterpret_cast<const void *>(&r120_abi_rude_probe), plantHost, 0, 0,
                             0);
        call = callAsHost(setup);
        const QStringList rude = frameFailures("rudeProbe", setup, call, 0);
        QCOMPARE(rude.size(), 5);
        const QString rudeText = rude.join(QLatin1Char('\n'));
        for (const char *check : {"removed 4 bytes", "EBP is 0x00000000", "direction flag",
                                  "control word 0x0f7f", "MXCSR check: 0x9fc0"}) {
            QVERIFY2(rudeText.contains(QLatin1String(check)), qPrintable(rudeText));
        }
        // The thunk gave this process its own state back.
        QCOMPARE(FloatingPointGuard::x87(), std::uint16_t(0x037F));

        // An exception passes the thunk, at any misalignment, and leaves this
        // frame intact; the handler finds what the callee left.
        volatile int kept = 42;
        for (std::uint32_t misalignment : {0u, 4u, 8u, 12u}) {
            setup = registerCall(reinterpret_cast<const void *>(&throwingProbe),
                                 {misalignment, 0x037F, 0x1F80}, 0, 0, 0);
            call = callAsHost(setup);
            QCOMPARE(call.error, QStringLiteral("probe"));
            QVERIFY(raiseFailures("throwingProbe", setup, call).isEmpty());
        }
        QCOMPARE(kept, 42);
    }

    void dbSyncXE_data() { addHostRows(); }
    void dbSyncXE()
    {
        QFETCH(Host, host);
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));

        // The first call starts the library's application, the second
        // reconnects: both run much of the toolkit.
        for (const char *const company : {"12", "3"}) {
            const QByteArray text = settings(company);
            const AbiSetup setup = dbSyncXECall(lib, host, text.constData());
            const HostCall call = callAsHost(setup);
            VERIFY_RETURNED("DBSyncXE", setup, call, 0);

            const QString state = lib.query(stateQuery);
            QVERIFY2(state != sessionState(decoyCompany),
                     "DBSyncXE: argument check: the settings were read from the decoy (company "
                     "66) in EAX, EDX or on the stack, not from ECX");
            QVERIFY2(state == sessionState(company),
                     qPrintable(QStringLiteral("DBSyncXE: argument check: the settings in ECX "
                                               "were not applied: session %1, expected %2")
                                    .arg(state, sessionState(company))));
        }
    }

    void setEmpresa_data() { addHostRows(); }
    void setEmpresa()
    {
        QFETCH(Host, host);
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        const QByteArray text = settings("1");
        QCOMPARE(callAsHost(dbSyncXECall(lib, host, text.constData())).error, QString());

        const struct
        {
            double code;
            const char *company; // as the session reports it
        } codes[] = {{7.0, "7"},
                     {7.25, "7.25"},
                     {0.0, "0"},
                     // Both halves of the double matter.
                     {123456789.5, "123456789.5"}};
        for (const auto &c : codes) {
            const AbiSetup setup = stdcallDouble(lib.setEmpresa, host, c.code);
            const HostCall call = callAsHost(setup);
            // Stdcall: the export takes its 8 bytes off the stack.
            VERIFY_RETURNED("SetEmpresa", setup, call, 8);
            const QString state = lib.query(stateQuery);
            QVERIFY2(state == sessionState(c.company),
                     qPrintable(QStringLiteral("SetEmpresa: argument check: the double on the "
                                               "stack did not arrive: session %1, expected "
                                               "company %2")
                                    .arg(state, QLatin1String(c.company))));
        }
    }

    void exFRDisponibilidadeQuartos_data() { addHostRows(); }
    void exFRDisponibilidadeQuartos()
    {
        QFETCH(Host, host);
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));

        // A modal call is made before DBSyncXE, where its clock check fails
        // and no modal window can hold the test up; a modeless one after it.
        const struct
        {
            std::uint32_t edx;
            int modal; // what the library must see: the low byte
            bool connected;
        } calls[] = {{0x00000001u, 1, false}, {0x00000002u, 2, false}, {0x000000FFu, 0xFF, false},
                     {0xABCDEF01u, 1, false}, {0x00000100u, 0, true},  {0xABCDEF00u, 0, true},
                     {0x00000000u, 0, true}};
        bool connected = false;
        for (const auto &c : calls) {
            if (c.connected && !connected) {
                const QByteArray text = settings("1");
                QCOMPARE(callAsHost(dbSyncXECall(lib, host, text.constData())).error, QString());
                connected = true;
            }
            QCOMPARE(lib.takeReportFlag(), -1);

            const AbiSetup setup = registerCall(lib.report, host, decoy(), c.edx, decoy());
            const HostCall call = callAsHost(setup);
            // The export may refuse (it raises until the report window
            // exists, and a modal call fails its clock check here); either
            // way its frame or its handler is checked.
            if (call.error.isEmpty()) {
                VERIFY_RETURNED("Ex_F_RDisponibilidadeQuartos", setup, call, 0);
            } else {
                VERIFY_RAISED("Ex_F_RDisponibilidadeQuartos", setup, call);
            }

            const int seen = lib.takeReportFlag();
            QVERIFY2(seen != -1,
                     "Ex_F_RDisponibilidadeQuartos: argument check: the call never reached the "
                     "library module");
            QVERIFY2(seen != int(decoyModal),
                     "Ex_F_RDisponibilidadeQuartos: argument check: the modal flag was read from "
                     "the stack (the decoy's 0x5a), not from EDX");
            QVERIFY2(seen == c.modal,
                     qPrintable(QStringLiteral("Ex_F_RDisponibilidadeQuartos: argument check: "
                                               "modal flag %1 arrived, expected %2, the low byte "
                                               "of EDX %3")
                                    .arg(seen)
                                    .arg(c.modal)
                                    .arg(hex(c.edx))));
        }
    }

    void libExit_data() { addHostRows(); }
    void libExit()
    {
        QFETCH(Host, host);
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        const QByteArray text = settings("1");
        QCOMPARE(callAsHost(dbSyncXECall(lib, host, text.constData())).error, QString());
        QCOMPARE(lib.query(stateQuery), sessionState("1"));

        for (int round = 1; round <= 2; ++round) {
            // No arguments; whatever the registers hold means nothing.
            const AbiSetup setup = registerCall(lib.libExit, host, decoy(), decoy(), decoy());
            const HostCall call = callAsHost(setup);
            VERIFY_RETURNED("LibExit", setup, call, 0);
            const QString state = lib.query(stateQuery);
            QVERIFY2(state.startsWith(QLatin1String("ERROR: ")),
                     qPrintable(QStringLiteral("LibExit (call %1) left the session data module: %2")
                                    .arg(round)
                                    .arg(state)));
        }
        lib.libExit = nullptr; // released already
    }

    void errorsReachTheHost_data() { addHostRows(); }
    void errorsReachTheHost()
    {
        QFETCH(Host, host);
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        volatile int kept = 42;

        QByteArray wrong = settings("5");
        wrong.replace(DevDatabase::Password, "wrong");
        AbiSetup setup = dbSyncXECall(lib, host, wrong.constData());
        HostCall call = callAsHost(setup);
        VERIFY_RAISED("DBSyncXE", setup, call);
        QVERIFY2(call.error.startsWith(QLatin1String("ORA-01017")), qPrintable(call.error));

        const QByteArray good = settings("5");
        QCOMPARE(callAsHost(dbSyncXECall(lib, host, good.constData())).error, QString());
        setup = stdcallDouble(lib.setEmpresa, host, std::numeric_limits<double>::quiet_NaN());
        call = callAsHost(setup);
        VERIFY_RAISED("SetEmpresa", setup, call);
        QVERIFY2(call.error.startsWith(QStringLiteral("Código de empresa inválido")),
                 qPrintable(call.error));

        // The frames unwound cleanly: the next call works and checks out.
        setup = stdcallDouble(lib.setEmpresa, host, 8);
        call = callAsHost(setup);
        VERIFY_RETURNED("SetEmpresa", setup, call, 8);
        QCOMPARE(lib.query(stateQuery), sessionState("8"));
        QCOMPARE(kept, 42);
    }

    void badSettingsText_data()
    {
        QTest::addColumn<QByteArray>("text"); // "<null>" for a null pointer
        QTest::addColumn<QString>("expected"); // session state, or "!" and the error's start

        QTest::newRow("null pointer") << QByteArray("<null>") << "!ORA-12154";
        QTest::newRow("one line, no line end") << QByteArray("SERVER NAME=%S") << "!ORA-01017";
        QTest::newRow("last line without its line end")
            << QByteArray("SERVER NAME=%S\r\nUSER NAME=TESTE\r\nPASSWORD=senha-teste\r\n"
                          "DEFAULT COMPANY=4")
            << "TESTE|KORVA_USER|1|4";
    }
    void badSettingsText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        text.replace("%S", m_db->setting().toLocal8Bit());
        Library lib;
        QVERIFY2(lib.isValid(), qPrintable(lib.error()));
        const Host host = {12, 0x1332, 0x1900};
        const AbiSetup setup
            = dbSyncXECall(lib, host, text == "<null>" ? nullptr : text.constData());
        const HostCall call = callAsHost(setup);
        if (expected.startsWith(QLatin1Char('!'))) {
            VERIFY_RAISED("DBSyncXE", setup, call);
            QVERIFY2(call.error.startsWith(expected.mid(1)), qPrintable(call.error));
        } else {
            VERIFY_RETURNED("DBSyncXE", setup, call, 0);
            QCOMPARE(lib.query(stateQuery), expected);
        }
    }
};

QTEST_APPLESS_MAIN(tst_Abi)
#include "tst_abi.moc"
