#pragma once

#include <QString>

namespace r120::session {

// The settings that lie outside the library's text and are supplied where it
// is deployed: the password of the database role KORVA_USER, and the account
// of the second connection's offline mode. Each comes from its environment
// variable (R120_ROLE_PASSWORD, R120_OFFLINE_USER, R120_OFFLINE_PASSWORD)
// when that is set and not empty, else from the file r120.conf beside the
// library: NAME=VALUE lines with the same names, in UTF-8, read by the
// rules of db::NameValueText for a hand-edited file (names in any letter
// case, blanks around them ignored; '#' comment lines and blank lines
// ignored; values taken as written). They are secrets: never logged, shown
// or put into an error text.
class DeploymentSettings
{
public:
    QString rolePassword;
    QString offlineUser;
    QString offlinePassword;

    // Read anew on every call, so a change reaches the next connect.
    static DeploymentSettings current();
    // The same rules with another file (a missing file counts as empty).
    static DeploymentSettings read(const QString &configFile);

    static QString configFilePath(); // r120.conf beside the library
};

} // namespace r120::session
