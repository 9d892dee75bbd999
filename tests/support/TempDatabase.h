#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// The first layer of the test databases: a throw-away database folder for
// one test, empty until the test adds schema files made from a few SQL
// statements; opened with "sqlite:" + path(). DevDatabase adds the
// development schema and an account, PlantFixture a plant.
class TempDatabase
{
public:
    TempDatabase() { QVERIFY2(m_dir.isValid(), "cannot create a temporary folder"); }

    QString path() const { return m_dir.path(); }
    QString setting() const { return QStringLiteral("sqlite:") + m_dir.path(); }

    // Creates (or extends) the schema file <schema>.db by running `statements`.
    bool addSchema(const QString &schema, const QStringList &statements)
    {
        const QByteArray file
            = QDir(m_dir.path()).filePath(schema + QStringLiteral(".db")).toUtf8();
        sqlite3 *db = nullptr;
        if (sqlite3_open(file.constData(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        bool ok = true;
        for (const QString &sql : statements) {
            char *error = nullptr;
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
                qWarning("fixture statement failed: %s\n  %s", error, qPrintable(sql));
                sqlite3_free(error);
                ok = false;
                break;
            }
        }
        sqlite3_close(db);
        return ok;
    }

    // Writes raw bytes as a schema file (a corrupt file, say).
    bool writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(QDir(m_dir.path()).filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir;
};
