/*
 * Checks two services of the form base class: Enter as a key that moves on between fields and grid
 * columns, and the setting of provider flags on a data set's fields. The key tests use a small
 * derived window and need it active, because they follow the focus. The flag tests need no visible
 * window and work on a data set that is opened anew for every test, so changed flags never reach
 * the next one.
 */
#include "forms/C_Global_Form7.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "support/ExceptionCheck.h"
#include "support/TempDatabase.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QtTest>
#include <memory>

using namespace r120;
using forms::TCF_Global_Form7;

namespace {

// A data-entry window as a derived window builds one: three fields under
// the tool strip and a grid.
class EntryWindow : public TCF_Global_Form7
{
public:
    // Qt's tab order is the order of creation, so Enter in edtCodigo leads to edtObservacao and
    // from there to edtNome. The tests rely on this sequence.
    QLineEdit *edtCodigo;
    QPlainTextEdit *edtObservacao;
    QLineEdit *edtNome;
    QTableView *grid;
    // Two rows by three columns, enough to tell a wrap within the row from a step to another row.
    // The view shows the model but does not own it.
    QStandardItemModel model {2, 3};

    EntryWindow()
    {
        edtCodigo = new QLineEdit(this);
        edtCodigo->setGeometry(10, 50, 100, 22);
        edtObservacao = new QPlainTextEdit(this);
        edtObservacao->setGeometry(10, 80, 200, 60);
        edtNome = new QLineEdit(this);
        edtNome->setGeometry(10, 150, 100, 22);
        grid = new QTableView(this);
        grid->setGeometry(250, 50, 300, 200);
        grid->setModel(&model);
    }
};

} // namespace

class tst_GlobalForm7 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowSettings();
    void enterInLineEditMovesOn();
    void enterInMultiLineEditInsertsNothing();
    void enterInGridMovesColumn_data();
    void enterInGridMovesColumn();
    void otherKeysPassOn();
    void setFlagKey_data();
    void setFlagKey();
    void setFlagField();
    void setFlagFieldUnknownName();

private:
    void openDataSet();

    TempDatabase m_db;
    // The query works on the connection and the data set on the query, so they are made in this
    // order and released in reverse.
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<db::DataSet> m_dataSet;
};

void tst_GlobalForm7::initTestCase()
{
    // The flag tests address fields by position: 0 is ID_PECA, 1 is EMPRESA and 2 is DESCRICAO, as
    // in the SELECT in init().
    QVERIFY(m_db.addSchema("MAT",
                           {"CREATE TABLE PECA (ID_PECA NUMBER(8,0), EMPRESA NUMBER(4,0), "
                            "DESCRICAO VARCHAR2(40))",
                            "INSERT INTO PECA VALUES (1, 1, 'Traseiro')"}));
}

void tst_GlobalForm7::init()
{
    m_connection = std::make_unique<db::Connection>();
    m_connection->setDatabase(m_db.setting());
    m_query = std::make_unique<db::Query>(*m_connection);
    m_query->setSql(QStringLiteral("SELECT ID_PECA, EMPRESA, DESCRICAO FROM MAT.PECA"));
    m_dataSet = std::make_unique<db::DataSet>(m_query.get());
    // The fields and their flags are looked at only once the data set is open, and the count below
    // guards the positions 0 to 2 that the tests use.
    R120_VERIFY_NO_THROW(m_dataSet->open());
    QCOMPARE(m_dataSet->fieldCount(), 3);
}

void tst_GlobalForm7::cleanup()
{
    // Users go before what they use: the data set holds a pointer to the query, and the query was
    // made on the connection.
    m_dataSet.reset();
    m_query.reset();
    m_connection.reset();
}

void tst_GlobalForm7::windowSettings()
{
    TCF_Global_Form7 w;
    QCOMPARE(w.windowTitle(), QStringLiteral("<Inserir um Título>"));
    QCOMPARE(w.size(), QSize(615, 335));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.Panel_ToolBar->geometry(), QRect(0, 0, 615, 37));
    QCOMPARE(w.ToolBar1->geometry(), QRect(0, 5, 615, 30));
    QCOMPARE(w.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
}

void tst_GlobalForm7::enterInLineEditMovesOn()
{
    EntryWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.edtCodigo->setFocus();
    QTRY_VERIFY(w.edtCodigo->hasFocus());
    w.edtCodigo->setText(QStringLiteral("12"));
    // Made before the key is sent, so a returnPressed from the edit would be counted.
    QSignalSpy returns(w.edtCodigo, &QLineEdit::returnPressed);

    QTest::keyClick(w.edtCodigo, Qt::Key_Return);

    QVERIFY(w.edtObservacao->hasFocus());
    QCOMPARE(w.edtCodigo->text(), QStringLiteral("12"));
    QCOMPARE(returns.count(), 0); // the edit never saw the key
    // The keypad's Enter key is the same character.
    w.edtCodigo->setFocus();
    QTest::keyClick(w.edtCodigo, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(w.edtObservacao->hasFocus());
}

void tst_GlobalForm7::enterInMultiLineEditInsertsNothing()
{
    EntryWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.edtObservacao->setFocus();
    QTRY_VERIFY(w.edtObservacao->hasFocus());
    QTest::keyClicks(w.edtObservacao, QStringLiteral("abc"));

    // On its own a QPlainTextEdit takes Return as a line break, so the unchanged text shows that
    // the window got the key first.
    QTest::keyClick(w.edtObservacao, Qt::Key_Return);

    QCOMPARE(w.edtObservacao->toPlainText(), QStringLiteral("abc"));
    QVERIFY(w.edtNome->hasFocus());
}

void tst_GlobalForm7::enterInGridMovesColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expected");
    QTest::newRow("first to second") << 0 << 1;
    QTest::newRow("second to third") << 1 << 2;
    QTest::newRow("last wraps to first") << 2 << 0;
}

void tst_GlobalForm7::enterInGridMovesColumn()
{
    QFETCH(int, column);
    QFETCH(int, expected);
    EntryWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.grid->setFocus();
    // Row 1 is the last row. From column 2 Enter goes back to column 0 of the same row, neither
    // down nor up to row 0.
    w.grid->setCurrentIndex(w.model.index(1, column));
    QTRY_VERIFY(w.grid->hasFocus());

    QTest::keyClick(w.grid, Qt::Key_Return);

    QCOMPARE(w.grid->currentIndex().column(), expected);
    QCOMPARE(w.grid->currentIndex().row(), 1);
    QVERIFY(w.grid->hasFocus()); // the grid keeps the focus
}

void tst_GlobalForm7::otherKeysPassOn()
{
    EntryWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.edtObservacao->setFocus();
    QTRY_VERIFY(w.edtObservacao->hasFocus());
    QTest::keyClicks(w.edtObservacao, QStringLiteral("a b"));
    // Nothing was typed after the blank, so the text must be unchanged: Esc neither alters the
    // edit nor moves on as Enter does.
    QTest::keyClick(w.edtObservacao, Qt::Key_Escape);
    QCOMPARE(w.edtObservacao->toPlainText(), QStringLiteral("a b"));
    QVERIFY(w.isVisible()); // Esc does not close the window
}

void tst_GlobalForm7::setFlagKey_data()
{
    using namespace db;
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("idFlags");
    QTest::addColumn<int>("empresaFlags");
    QTest::addColumn<int>("descricaoFlags");
    // What a key field ends up with. A field outside the key list loses pfInWhere, so it is still
    // updated but no longer used to find the row.
    const int all = pfInUpdate | pfInWhere | pfInKey;
    QTest::newRow("no keys") << QStringList() << int(pfInUpdate) << int(pfInUpdate)
                             << int(pfInUpdate | pfHidden);
    QTest::newRow("one key") << QStringList {"ID_PECA"} << all << int(pfInUpdate)
                             << int(pfInUpdate | pfHidden);
    QTest::newRow("two-column key")
        << QStringList {"ID_PECA", "EMPRESA"} << all << all << int(pfInUpdate | pfHidden);
    QTest::newRow("two-column key, other order")
        << QStringList {"EMPRESA", "ID_PECA"} << all << all << int(pfInUpdate | pfHidden);
    // The data set's own lookup ignores case; the key list does not.
    QTest::newRow("lower-case name") << QStringList {"id_peca"} << int(pfInUpdate)
                                     << int(pfInUpdate) << int(pfInUpdate | pfHidden);
    // A name that matches no field is passed over and the rest of the list still counts.
    // SetFlagField, in contrast, throws for one.
    QTest::newRow("unknown name") << QStringList {"NADA", "EMPRESA"} << int(pfInUpdate) << all
                                  << int(pfInUpdate | pfHidden);
}

void tst_GlobalForm7::setFlagKey()
{
    QFETCH(QStringList, keys);
    QFETCH(int, idFlags);
    QFETCH(int, empresaFlags);
    QFETCH(int, descricaoFlags);
    // Starts DESCRICAO with pfInWhere and pfHidden set. Every row expects the first to go and the
    // second to stay, so SetFlagKey changes only the flags it is about, and does so on fields that
    // are not listed too.
    m_dataSet->field(2).setProviderFlags(db::pfInUpdate | db::pfInWhere | db::pfHidden);
    TCF_Global_Form7 w;
    R120_VERIFY_NO_THROW(w.SetFlagKey(*m_dataSet, keys));
    QCOMPARE(int(m_dataSet->field(0).providerFlags()), idFlags);
    QCOMPARE(int(m_dataSet->field(1).providerFlags()), empresaFlags);
    QCOMPARE(int(m_dataSet->field(2).providerFlags()), descricaoFlags);
}

void tst_GlobalForm7::setFlagField()
{
    // All fields start as required, so that clearing it on the listed ones can be seen.
    for (int i = 0; i < 3; ++i)
        m_dataSet->field(i).setRequired(true);
    TCF_Global_Form7 w;
    // An empty list touches no field: the flags stay at the update and where pair that a newly
    // opened field has.
    R120_VERIFY_NO_THROW(w.SetFlagField(*m_dataSet, {}, db::pfInKey));
    QCOMPARE(int(m_dataSet->field(0).providerFlags()), int(db::pfInUpdate | db::pfInWhere));
    QVERIFY(m_dataSet->field(0).required());

    // The data set's own lookup: any case.
    R120_VERIFY_NO_THROW(w.SetFlagField(*m_dataSet, {"descricao", "ID_PECA"}, db::pfHidden));
    // The given flags replace the old ones and are not added to them: update and where are gone
    // and pfHidden alone is left.
    QCOMPARE(int(m_dataSet->field(0).providerFlags()), int(db::pfHidden));
    QVERIFY(!m_dataSet->field(0).required());
    QCOMPARE(int(m_dataSet->field(2).providerFlags()), int(db::pfHidden));
    QVERIFY(!m_dataSet->field(2).required());
    // EMPRESA was not in the list, so it keeps both its flags and its required mark.
    QCOMPARE(int(m_dataSet->field(1).providerFlags()), int(db::pfInUpdate | db::pfInWhere));
    QVERIFY(m_dataSet->field(1).required());
}

void tst_GlobalForm7::setFlagFieldUnknownName()
{
    TCF_Global_Form7 w;
    // The bad name stands between two good ones on purpose, which shows that the list is worked
    // through in order and that nothing is rolled back when it fails.
    R120_VERIFY_THROWS_MESSAGE(
        w.SetFlagField(*m_dataSet, {"ID_PECA", "NADA", "EMPRESA"}, db::pfInKey),
        QStringLiteral("Field 'NADA' not found"));
    // Fields before the bad name keep their new flags; later ones are untouched.
    QCOMPARE(int(m_dataSet->field(0).providerFlags()), int(db::pfInKey));
    QCOMPARE(int(m_dataSet->field(1).providerFlags()), int(db::pfInUpdate | db::pfInWhere));
}

QTEST_MAIN(tst_GlobalForm7)
#include "tst_globalform7.moc"
