#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace r120::db {

// Settings written as NAME=VALUE lines: the host's connection settings, a
// connection's parameters and the deployment file r120.conf. One set of
// rules for all of them:
// - a line ends at CR LF, LF or CR; a byte order mark before the first
//   line is not part of it;
// - the name is everything before the first '=', blanks included (the
//   host's text is read so: "SERVER NAME =x" names "SERVER NAME "), except
//   in a file that people edit by hand (r120.conf), where blanks around the
//   name do not count (Names::Trimmed); names are compared without regard
//   to letter case;
// - the value is everything after that '=', as written (blanks, further
//   '=' and all): a password may hold any of them; "NAME=" gives an empty
//   value;
// - a blank line, a line whose first non-blank character is '#' (a comment)
//   and a line without '=' carry no name;
// - when a name is repeated, its first line wins.
class NameValueText
{
public:
    enum class Names {
        AsWritten, // the host's text and a connection's parameters
        Trimmed, // a hand-edited file: blanks around a name do not count
    };

    // The text's lines, empty ones included, without their line ends.
    static QStringList splitLines(QStringView text);

    // The name a line carries; empty when it carries none.
    static QStringView nameOf(QStringView line, Names names = Names::AsWritten);

    // Index of the first line carrying `name`, or -1.
    static int indexOf(const QStringList &lines, QStringView name, Names names = Names::AsWritten);

    // The value of the first line carrying `name`; a null string when no
    // line carries it.
    static QString value(const QStringList &lines, QStringView name,
                         Names names = Names::AsWritten);
};

} // namespace r120::db
