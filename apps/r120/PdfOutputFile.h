#pragma once

#include <QByteArray>
#include <QString>

namespace r120::app {

// The file a report is written to, named by the bytes the user typed (any
// name the file system takes, whatever its encoding). The pages go to a
// temporary file beside it, with a short name of its own, which becomes the
// file only once complete: a failed or interrupted run (SIGINT, SIGTERM,
// SIGHUP) leaves neither a half-written file nor the temporary one. The
// file gets the mode an existing file of that name has, or the one the
// umask gives a new file.
class PdfOutputFile
{
public:
    // Creates the temporary file; throws std::runtime_error (UTF-8 text)
    // when the folder cannot take it.
    explicit PdfOutputFile(const QByteArray &path);
    ~PdfOutputFile();
    PdfOutputFile(const PdfOutputFile &) = delete;
    PdfOutputFile &operator=(const PdfOutputFile &) = delete;

    // The name as messages show it.
    QString displayName() const;

    // Writes the bytes and puts the file in place; throws std::runtime_error.
    void commit(const QByteArray &contents);

private:
    void discard();

    QByteArray m_path;
    QByteArray m_temporary;
    int m_fd = -1;
};

} // namespace r120::app
