#include "reports/quarters/XlsxReader.h"
#include "support/ToolOutput.h"
#include "support/TwoChamberPlant.h"

#include "platform/db/DateTime.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The files of "r120 report" by chamber: every chamber's rows and pages,
// told apart by the chamber's identity, and as many chambers as a plant
// has.
class tst_ChamberFiles : public QObject
{
    Q_OBJECT
private slots:
    void twoChambersWithOneNumberKeepTheirRows();
    void aThousandChambersOneFileOpenAtATime();

private:
    struct Result
    {
        int exitCode = -1;
        QString err;
    };
    // Runs the tool on `plant` with the outputs in `args`, through the shell
    // line `shell` ("$@" the arguments).
    Result run(const PlantFixture &plant, const QStringList &args,
               const QString &shell = "exec \"$0\" report \"$@\"");
};

tst_ChamberFiles::Result tst_ChamberFiles::run(const PlantFixture &plant, const QStringList &args,
                                               const QString &shell)
{
    using namespace r120::db::datetime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("R120_ROLE_PASSWORD", plant.account().rolePassword);
    env.insert("R120_PASSWORD", plant.account().password);
    QProcess proc;
    proc.setProcessEnvironment(env);
    const QString day = toDate(PlantFixture::Day).toString("dd/MM/yyyy");
    const QString next = toDate(PlantFixture::Day + 1).toString("dd/MM/yyyy");
    proc.start("sh",
               QStringList {"-c", shell, R120_CLI}
                   + QStringList {"--database", plant.setting(), "--user", plant.account().user,
                                  "--line", QString::number(PlantFixture::Line), "--slaughter", day,
                                  "--base", next}
                   + args);
    Result r;
    if (!proc.waitForFinished(600000)) {
        r.err = "r120 did not finish";
        return r;
    }
    r.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    r.err = QString::fromUtf8(proc.readAllStandardError());
    return r;
}

void tst_ChamberFiles::twoChambersWithOneNumberKeepTheirRows()
{
    // Chambers 11 and 12 of two rooms both numbered 11 in the plant.
    TwoChamberPlant plant;
    plant.exec("UPDATE KORVA_MAT.CAMARA SET NUMERO_CAMARA = 11");
    QTemporaryDir out;
    const Result r
        = run(plant,
              {"--pdf", out.filePath("r.pdf"), "--split-chambers", out.filePath("camaras"),
               "--xlsx", out.filePath("r.xlsx"), "--csv", out.filePath("csv")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // The PDF: each chamber under its own header, with its carcass.
    const QString pdf = pdfText(out.filePath("r.pdf"));
    const QStringList pages = pdf.split('\f', Qt::SkipEmptyParts);
    QVERIFY2(pdf.contains(QRegularExpression("Câmara: +11 - Câmara 11")), qPrintable(pdf));
    QVERIFY2(pdf.contains(QRegularExpression("Câmara: +11 - Câmara 12")), qPrintable(pdf));
    QVERIFY2(pdf.contains("BR0002"), qPrintable(pdf)); // carcass 2, in the second room

    // One file per chamber, by its code, each with its own carcass.
    QCOMPARE(QDir(out.filePath("camaras")).entryList(QDir::Files),
             QStringList({"11.pdf", "12.pdf"}));
    const QString first = pdfText(out.filePath("camaras/11.pdf"));
    const QString second = pdfText(out.filePath("camaras/12.pdf"));
    QVERIFY2(first.contains("11 - Câmara 11") && !first.contains("BR0002"), qPrintable(first));
    QVERIFY2(second.contains("11 - Câmara 12") && second.contains("BR0002"), qPrintable(second));

    // The data files: both carcasses (a row per side), each with its chamber.
    QFile csv(out.filePath("csv/carcacas.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(csv.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts);
    lines.removeFirst();
    QCOMPARE(lines.filter(QRegularExpression("^11 - Câmara 11;")).size(), 2);
    QCOMPARE(lines.filter(QRegularExpression("^11 - Câmara 12;")).size(), 2);
    QCOMPARE(lines.size(), 4);
    XlsxReader reader(out.filePath("r.xlsx"));
    const std::vector<XlsxSheet> sheets = reader.sheets();
    QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
    QCOMPARE(int(sheets.at(0).rows.size()), 5); // headings and two sides of two carcasses
    QCOMPARE(sheets.at(0).rows.at(4).at(0).text, QString("11 - Câmara 12"));
}

void tst_ChamberFiles::aThousandChambersOneFileOpenAtATime()
{
    PlantFixture plant;
    plant.typing(1);
    for (int i = 1; i <= 1000; ++i) {
        plant.chamber(i, 1000 + i);
        plant.opening(i, i, PlantFixture::Day + 0.25, PlantFixture::Day + 0.75, 0);
        plant.add(PlantFixture::Carcass(i).sequencia(i).chamber(i).typing(1));
        plant.sixQuarters(i, 10 * i);
    }
    QTemporaryDir out;
    // Far fewer descriptors than chambers.
    const Result r
        = run(plant, {"--pdf", out.filePath("r.pdf"), "--split-chambers", out.filePath("camaras")},
              "ulimit -n 64 && exec \"$0\" report \"$@\"");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList files = QDir(out.filePath("camaras")).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1000);
    QVERIFY(files.contains("1001.pdf") && files.contains("2000.pdf"));
    QVERIFY2(pdfText(out.filePath("camaras/2000.pdf")).contains("2000 - Câmara 2000"),
             qPrintable(pdfText(out.filePath("camaras/2000.pdf"))));
}

QTEST_GUILESS_MAIN(tst_ChamberFiles)
#include "tst_chamberfiles.moc"
