// r120-host: the sample host of the R120 report library. It loads the
// library by path at run time, hands it the connection settings, switches
// the company if asked, opens the R120 window modal or modeless, calls
// LibExit and unloads it, as the suite's host program does.

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextCodec>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The library's calling conventions (see its exports).
#if defined(__i386__)
#define HOST_REGISTER __attribute__((regparm(3)))
// With regparm(3) the first integer arguments travel in registers, and with stdcall the called
// function takes its arguments off the stack. A pointer type that disagrees with the export would
// pass garbage or leave the stack pointer displaced, 8 bytes for the double of SetEmpresa.
#define HOST_STDCALL __attribute__((stdcall))
#else
#define HOST_REGISTER
#define HOST_STDCALL
#endif

using DBSyncXEFn = void(HOST_REGISTER *)(std::int32_t, std::int32_t, const char *);
using SetEmpresaFn = void(HOST_STDCALL *)(double);
using LibExitFn = void (*)();
using ReportFn = void(HOST_REGISTER *)(std::int32_t, std::int32_t);

#if defined(_WIN32)
// Used twice: defaultLibraryPath looks for this name beside the program, and the help of --library
// shows it.
const char *const defaultLibraryName = "r120.dll";
#else
const char *const defaultLibraryName = "libr120.so";
#endif

// Goes to stderr, which leaves stdout to the help text. The text is passed as an argument of "%s",
// so a percent sign in a path or message is printed as it stands.
void printError(const QString &text)
{
    std::fprintf(stderr, "r120-host: %s\n", qUtf8Printable(text));
}

// The library reads the settings in the system's ANSI code page.
QByteArray toAnsi(const QString &text)
{
#if defined(_WIN32)
    return text.toLocal8Bit();
#else
    // codecForName gives null when Qt has no such codec. Latin-1 then stands in: it agrees on the
    // accented letters but lacks the characters Windows-1252 keeps at 0x80 to 0x9F, such as the
    // euro sign.
    QTextCodec *codec = QTextCodec::codecForName("Windows-1252");
    return codec ? codec->fromUnicode(text) : text.toLatin1();
#endif
}

// Owns one loaded library. Pointers taken from symbol() point into its code, so they are valid
// only until close() or the destructor unloads it.
class Library
{
public:
    // Covers the early return in main when an export is missing. After an explicit close() the
    // handle is null and this does nothing.
    ~Library() { close(); }

    // Expects nothing to be open yet, since the handle is overwritten. On failure it returns false
    // and leaves the system's reason in m_error.
    bool open(const QString &path)
    {
#if defined(_WIN32)
        // utf16() is null-terminated and wchar_t has 16 bits on Windows, so the cast needs no
        // conversion.
        m_handle = LoadLibraryW(reinterpret_cast<const wchar_t *>(path.utf16()));
        if (!m_handle)
            m_error = QStringLiteral("LoadLibrary failed (%1)").arg(GetLastError());
#else
        // RTLD_NOW resolves the library's undefined symbols here, so a missing dependency fails at
        // load with a message, not in the middle of a later call. RTLD_LOCAL keeps its symbols out
        // of the lookup of libraries loaded afterwards.
        m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        // dlerror() hands out the last error once and clears it, so it is read right after the
        // failure.
        if (!m_handle)
            m_error = QString::fromLocal8Bit(dlerror());
#endif
        return m_handle != nullptr;
    }

    // Returns null for a name the library does not export. Nothing checks the signature: the
    // caller's cast must match the export exactly.
    void *symbol(const char *name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
#else
        return dlsym(m_handle, name);
#endif
    }

    void close()
    {
        if (!m_handle)
            return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(m_handle));
#else
        dlclose(m_handle);
#endif
        // Makes a second close() harmless, which matters because main closes by hand and the
        // destructor runs later.
        m_handle = nullptr;
    }

    const QString &error() const
    {
        return m_error;
    }

private:
#if defined(_WIN32)
    HMODULE m_handle = nullptr;
#else
    void *m_handle = nullptr;
#endif
    QString m_error;
};

// The folder comes from argv[0], with a relative name taken against the working directory:
// "bin/r120-host" started in /w gives /w/bin.
QString defaultLibraryPath(const QString &program)
{
    const QString beside
        = QFileInfo(program).absolutePath() + QLatin1Char('/') + QLatin1String(defaultLibraryName);
#ifdef R120_BUILD_LIBRARY_PATH
    // The build tree's library is used only when no file lies beside the program. Without the
    // macro the path beside the program is returned even if nothing is there, and the load error
    // then names it.
    if (!QFileInfo::exists(beside))
        return QStringLiteral(R120_BUILD_LIBRARY_PATH);
#endif
    return beside;
}

// QCommandLineParser::helpText() needs a QCoreApplication, and the host
// must not create one: the library brings its own QApplication.
QString helpText(const QCommandLineParser &parser, const QList<QCommandLineOption> &options)
{
    QString text = QStringLiteral("Usage: r120-host [options]\n") + parser.applicationDescription()
        + QStringLiteral("\n\nOptions:\n");
    // Two passes: the first builds the left column and measures its widest entry, the second pads
    // every entry to that width.
    QStringList left;
    int width = 0;
    for (const QCommandLineOption &option : options) {
        QStringList names;
        // One letter gets one dash and longer names get two, so l and library with the value name
        // path become "-l, --library <path>".
        for (const QString &name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString entry = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            entry += QStringLiteral(" <%1>").arg(option.valueName());
        left << entry;
        width = std::max(width, static_cast<int>(entry.size()));
    }
    // A negative field width makes arg() align to the left. The widest entry, "-p, --password
    // <password>", has 25 characters, so "-h, --help" with its 10 is followed by 15 spaces and the
    // descriptions line up.
    for (int i = 0; i < options.size(); ++i)
        text += QStringLiteral("  %1  %2\n")
                    .arg(left.at(i), -width)
                    .arg(options.at(i).description());
    return text;
}

} // namespace

// Checks the command line and reads the settings file before loading anything, so a usage error
// returns 2 before any code of the library has run.
int main(int argc, char *argv[])
{
    // Built from argv by hand, as there is no QCoreApplication to ask. The program name stays
    // first: the parser skips it and defaultLibraryPath needs it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sample host of the R120 report library.\n"
                       "Loads the library by path, passes it the connection settings (DBSyncXE),\n"
                       "optionally changes the company (SetEmpresa), opens the R120 window\n"
                       "(Ex_F_RDisponibilidadeQuartos), then calls LibExit and unloads it.\n"
                       "Settings given as options come before those of the settings file, so\n"
                       "they win (the library takes the first line of each name).\n"
                       "Exits with 1 when an export raises an error, after printing its message,\n"
                       "and with 2 for a usage error or a library that cannot be loaded.\n"
                       "\n"
                       "Environment: R120_ROLE_PASSWORD (password of the database role),\n"
                       "R120_OFFLINE_USER and R120_OFFLINE_PASSWORD, read by the library unless\n"
                       "r120.conf beside it holds them. Without a display set\n"
                       "QT_QPA_PLATFORM=offscreen."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows this help."));
    const QCommandLineOption libraryOption(
        {QStringLiteral("l"), QStringLiteral("library")},
        QStringLiteral("The library file (default: %1 beside this program, else the one "
                       "of the build tree this program was built in).")
            .arg(QLatin1String(defaultLibraryName)),
        QStringLiteral("path"));
    const QCommandLineOption settingsOption(
        {QStringLiteral("f"), QStringLiteral("settings")},
        QStringLiteral("A file of NAME=VALUE lines (SERVER NAME, USER NAME, PASSWORD, "
                       "DEFAULT COMPANY), passed to the library byte for byte."),
        QStringLiteral("file"));
    const QCommandLineOption serverOption(
        {QStringLiteral("s"), QStringLiteral("server")},
        QStringLiteral("SERVER NAME: the database (sqlite:FOLDER for the development "
                       "database, or an Oracle connect identifier)."),
        QStringLiteral("database"));
    const QCommandLineOption userOption({QStringLiteral("u"), QStringLiteral("user")},
                                        QStringLiteral("USER NAME."), QStringLiteral("name"));
    const QCommandLineOption passwordOption({QStringLiteral("p"), QStringLiteral("password")},
                                            QStringLiteral("PASSWORD."),
                                            QStringLiteral("password"));
    const QCommandLineOption companyOption(
        {QStringLiteral("c"), QStringLiteral("company")},
        QStringLiteral("DEFAULT COMPANY: the company the session starts with."),
        QStringLiteral("code"));
    const QCommandLineOption setEmpresaOption(
        {QStringLiteral("e"), QStringLiteral("set-empresa")},
        QStringLiteral("Calls SetEmpresa with this company code after connecting."),
        QStringLiteral("code"));
    const QCommandLineOption modalOption({QStringLiteral("m"), QStringLiteral("modal")},
                                         QStringLiteral("Opens the R120 window modally "
                                                        "(the default)."));
    const QCommandLineOption modelessOption(
        QStringLiteral("modeless"),
        QStringLiteral("Opens the R120 window without waiting, then runs the event loop until "
                       "the window is closed."));
    const QCommandLineOption noWindowOption(
        QStringLiteral("no-window"), QStringLiteral("Connects only; does not open the window."));
    // The parser and helpText share this list, so an option left out of it would be neither
    // accepted nor shown. Its order is the order of the help.
    const QList<QCommandLineOption> options
        = {helpOption,  libraryOption,  settingsOption, serverOption,
           userOption,  passwordOption, companyOption,  setEmpresaOption,
           modalOption, modelessOption, noWindowOption};
    parser.addOptions(options);

    // parse() only records an error, whereas process() would print and end the program by itself
    // and relies on an application object.
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        return 2;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(helpText(parser, options)), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printError(
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));
        return 2;
    }
    // This is the one place --modal is looked at; being the default, it changes nothing further
    // down.
    if (parser.isSet(modalOption) && parser.isSet(modelessOption)) {
        printError(QStringLiteral("--modal and --modeless exclude each other"));
        return 2;
    }

    // Options first: the library keeps the first line of each name.
    QByteArray settings;
    // Adds a line only for an option that was given: -s DB1 adds "SERVER NAME=DB1" and a line end.
    // An option given with an empty value still adds its line, which then comes before the file's.
    const auto addLine = [&](const char *name, const QCommandLineOption &option) {
        if (parser.isSet(option))
            settings += QByteArray(name) + '=' + toAnsi(parser.value(option)) + "\r\n";
    };
    addLine("SERVER NAME", serverOption);
    addLine("USER NAME", userOption);
    addLine("PASSWORD", passwordOption);
    addLine("DEFAULT COMPANY", companyOption);
    if (parser.isSet(settingsOption)) {
        QFile file(parser.value(settingsOption));
        if (!file.open(QIODevice::ReadOnly)) {
            printError(
                QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
            return 2;
        }
        // Appended without conversion, so the file must already be in the code page toAnsi()
        // produces for the options.
        settings += file.readAll();
    }

    double company = 0;
    // A separate flag, because 0 is also what company holds when the option is absent.
    const bool setEmpresa = parser.isSet(setEmpresaOption);
    if (setEmpresa) {
        bool ok = false;
        company = parser.value(setEmpresaOption).toDouble(&ok);
        if (!ok) {
            printError(QStringLiteral("--set-empresa needs a number"));
            return 2;
        }
    }

    const QString path = parser.isSet(libraryOption) ? parser.value(libraryOption)
                                                     : defaultLibraryPath(arguments.first());
    Library library;
    if (!library.open(path)) {
        printError(QStringLiteral("cannot load %1: %2").arg(path, library.error()));
        return 2;
    }
    const auto dbSyncXE = reinterpret_cast<DBSyncXEFn>(library.symbol("DBSyncXE"));
    const auto setEmpresaFn = reinterpret_cast<SetEmpresaFn>(library.symbol("SetEmpresa"));
    const auto libExit = reinterpret_cast<LibExitFn>(library.symbol("LibExit"));
    const auto report = reinterpret_cast<ReportFn>(library.symbol("Ex_F_RDisponibilidadeQuartos"));
    // All four exports are required even when --no-window will leave the report uncalled. On this
    // return the destructor unloads the library and LibExit is not called.
    if (!dbSyncXE || !setEmpresaFn || !libExit || !report) {
        printError(QStringLiteral("%1 does not export the R120 functions").arg(path));
        return 2;
    }

    // The message is copied out of the exception so that nothing of the
    // library is touched after it is unloaded.
    std::string error;
    try {
        // Connecting comes first, then the company, then the window. With no options and no file
        // the settings are an empty string, not a null pointer.
        dbSyncXE(0, 0, settings.constData());
        if (setEmpresa)
            setEmpresaFn(company);
        if (!parser.isSet(noWindowOption)) {
            const bool modeless = parser.isSet(modelessOption);
            // The second argument selects the mode: 1 for modal, 0 for modeless.
            report(0, modeless ? 0 : 1);
            // The host has no application object of its own, so there is a loop to run only if the
            // library has created one.
            if (modeless && QCoreApplication::instance())
                QCoreApplication::exec();
        }
    } catch (const std::exception &e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    // Outside the try block, so it runs after a failed call as well as after a good one, and
    // before close(), while its code is still loaded.
    libExit();
    library.close();

    if (!error.empty()) {
        printError(QString::fromStdString(error));
        return 1;
    }
    return 0;
}
