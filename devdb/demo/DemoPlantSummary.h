#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace r120::devdb {

// What a development database holds, read back from its files: companies,
// production lines, chambers and the head slaughtered per line and day.
struct DemoPlantSummary
{
    struct Company
    {
        int code = 0;
        QString name; // trade name
        QString city;
        QString uf;
        QString sif;
        int activeChambers = 0; // active carcass chambers (type 'C')
        int otherChambers = 0; // inactive or of another type
        bool hasLogo = false;
    };
    struct Line
    {
        int id = 0;
        int company = 0;
        QString description;
        bool active = false;
        QString processType;
    };
    struct Day
    {
        QDate date;
        int line = 0;
        int head = 0;
        int lots = 0;
    };
    struct User
    {
        QString name;
        QList<int> companies;
    };

    QList<Company> companies;
    QList<Line> lines;
    QList<Day> days; // by date, then line
    QList<User> users;
    long long carcasses = 0;
    long long quarters = 0;

    // Reads the five schema files of `folder` (DatabaseError when one is
    // missing or unreadable).
    static DemoPlantSummary read(const QString &folder);
    // A few lines of Portuguese text for the command line.
    QString toText() const;
};

} // namespace r120::devdb
