/*
 * Drives the search dialog TF_PesquisaGlobal7 through its modal Open call, against a table of
 * eight places, and checks both the value returned and what the user sees. Open blocks until the
 * dialog closes, so each case first sets up a WhileShown driver, whose body runs inside the
 * dialog's own loop, clicks and types there and copies the state into locals. Most comparisons
 * follow once Open has returned. A body that leaves the dialog open has it cancelled by the
 * driver, and Open then gives a null value.
 */
#include "SearchFixture.h"

#include "search/C_PesquisaGlobal7.h"
#include "search/DataSetModel.h"

#include "platform/db/DatabaseError.h"
#include "platform/ui/Error.h"
#include "platform/ui/MessageRecorder.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

using r120::db::Value;
using r120::search::pgSingle;
using r120::search::pgWordSearch;
using r120::search::TF_PesquisaGlobal7;
using r120::ui::MessageRecorder;

namespace {

// Gives seven of the eight places, since code 5 has a null description. The field numbers passed
// to Open count from 1: CODIGO is 1 and DESCRICAO is 2.
const QString Named = QStringLiteral("SELECT CODIGO, DESCRICAO FROM KORVA_MAT.LOCAL_TESTE "
                                     "WHERE DESCRICAO IS NOT NULL");
// Gives SUL and SUDESTE only. ROWID takes position 1, which moves DESCRICAO to 2 and CODIGO to 3.
const QString WithRowId = QStringLiteral("SELECT ROWID, DESCRICAO, CODIGO FROM "
                                         "KORVA_MAT.LOCAL_TESTE WHERE CODIGO IN (2, 8)");

} // namespace

// Qt Test runs init() before and cleanup() after every row of a _data table, so no case sees
// another's dialog or database.
class tst_PesquisaGlobal7 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SearchFixture> m_fixture;
    // Turns null by itself when the dialog is destroyed; releasedWhileShowing() and cleanup() both
    // rely on that.
    QPointer<TF_PesquisaGlobal7> m_dialog;

    TF_PesquisaGlobal7 &dialog() { return *m_dialog; }

    // The values of a column in the grid's order.
    QStringList column(const QString &name)
    {
        // A closed data set gives an empty list, so a search that failed to reopen it shows up as
        // a plain mismatch in the caller's comparison.
        QStringList list;
        r120::db::DataSet &rows = dialog().cdsMain;
        if (!rows.isOpen())
            return list;
        const int c = rows.fieldIndex(name);
        for (int r = 0; r < rows.recordCount(); ++r)
            list << rows.valueAt(r, c).toString();
        return list;
    }

    // Callers read the rows straight after this returns, so the button's handler has to run the
    // statement and refill cdsMain before the click is over.
    void search(const QString &word)
    {
        dialog().Word_Search->setText(word);
        QTest::mouseClick(dialog().B_Localiza, Qt::LeftButton);
    }

    // Clicks the middle of a column title, clear of the section edges where a press would start a
    // resize. A section starting at 100 and 80 wide is clicked at x = 140. The event goes to the
    // header's viewport, which is the widget that receives mouse input.
    void clickTitle(int section)
    {
        QHeaderView *header = dialog().DBGrid1->horizontalHeader();
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

private slots:
    void init()
    {
        // The fixture comes first because its constructor sets Global_Library to the session on
        // the test database.
        m_fixture = std::make_unique<SearchFixture>();
        QVERIFY(m_fixture->eightPlaces());
        m_dialog = new TF_PesquisaGlobal7;
        dialog().Word_Search->clear();
    }
    void cleanup()
    {
        // The dialog goes before the fixture, whose destructor clears Global_Library and whose
        // members hold the connection. After releasedWhileShowing() the pointer is already null
        // and the delete does nothing.
        delete m_dialog;
        m_fixture.reset();
        // A busy pointer still set here would mean some path of the case did not restore it.
        QVERIFY(!QApplication::overrideCursor());
    }

    void rowIdRules_data()
    {
        QTest::addColumn<int>("defaultField");
        QTest::addColumn<QString>("preselected");
        // ROWID counts in the positions; pointing at it selects nothing.
        QTest::newRow("ROWID") << 1 << QString();
        QTest::newRow("after ROWID") << 2 << "DESCRICAO";
        QTest::newRow("last") << 3 << "CODIGO";
    }
    void rowIdRules()
    {
        QFETCH(int, defaultField);
        QFETCH(QString, preselected);
        QStringList offered;
        QString current;
        bool hidden = false;
        bool descricaoShown = false;
        WhileShown driver(&dialog(), [&] {
            for (int i = 0; i < dialog().ComboBox1->count(); ++i)
                offered << dialog().ComboBox1->itemText(i);
            current = dialog().ComboBox1->currentText();
            // ROWID stays in the grid's model as column 0 and is only hidden, so DESCRICAO is
            // still column 1.
            hidden = dialog().DBGrid1->isColumnHidden(0);
            descricaoShown = !dialog().DBGrid1->isColumnHidden(1);
            // Ordered by CODIGO the rows are 2 and 8; Down moves to 8 and Return accepts it. The
            // result field is 1, the hidden ROWID, so a hidden column can still supply the value.
            QTest::keyClick(dialog().DBGrid1, Qt::Key_Down);
            QTest::keyClick(dialog().DBGrid1, Qt::Key_Return);
        });
        Value value;
        CHECKED(value = dialog().Open(WithRowId, 1, defaultField, 3, pgWordSearch,
                                      QStringLiteral("CODIGO")));
        QVERIFY(driver.ran());
        QCOMPARE(offered, (QStringList {"DESCRICAO", "CODIGO"}));
        QCOMPARE(current, preselected);
        QVERIFY(hidden);
        QVERIFY(descricaoShown);
        // The second row's identifier (rows were inserted in code order).
        QCOMPARE(value.toInt(), 8);
    }

    // Alternates searches and a title click to show that neither discards the other: the click
    // keeps the word's filter, and the next search keeps the clicked order. The order field is
    // passed with blanks around it, which Open must tolerate.
    void orderingAndSearchKeepEachOther()
    {
        QStringList first, searched, ordered, searchedAgain;
        int currentAfterSearch = -1;
        QStringList statement;
        WhileShown driver(&dialog(), [&] {
            first = column(QStringLiteral("CODIGO"));
            // E: LESTE, NORTE, OESTE, SUDESTE (the server's CAFÉ has no plain E).
            search(QStringLiteral("e"));
            searched = column(QStringLiteral("CODIGO"));
            currentAfterSearch = dialog().DBGrid1->currentIndex().row();
            clickTitle(0);
            ordered = column(QStringLiteral("CODIGO"));
            search(QStringLiteral("S"));
            // S is in SUL, LESTE, OESTE and SUDESTE, so codes 2, 3, 4 and 8 come back in CODIGO
            // order, not in the description order the list began with.
            searchedAgain = column(QStringLiteral("CODIGO"));
            statement = dialog().query->sql();
        });
        Value value;
        CHECKED(value = dialog().Open(Named, 1, 2, 3, pgWordSearch, QStringLiteral(" DESCRICAO ")));
        QVERIFY(driver.ran());
        QVERIFY(value.isNull());
        // Binary order of the descriptions: capitals first.
        QCOMPARE(first, (QStringList {"3", "1", "4", "8", "2", "6", "7"}));
        QCOMPARE(searched, (QStringList {"3", "1", "4", "8"}));
        QCOMPARE(currentAfterSearch, 0);
        QCOMPARE(ordered, (QStringList {"1", "3", "4", "8"}));
        QCOMPARE(searchedAgain, (QStringList {"2", "3", "4", "8"}));
        // The caller's statement is wrapped whole as a subquery, so its own WHERE cannot clash
        // with the added one. The word travels as a parameter and is not part of the text.
        QCOMPARE(statement,
                 (QStringList {"SELECT * FROM (", Named, ")", "/* Clausula WHERE */",
                               "WHERE UPPER(\"DESCRICAO\") LIKE :PALAVRA_PESQUISA",
                               "/* Clausula ORDER BY */", "ORDER BY \"CODIGO\""}));
    }

    // Passes 4 where the other word searches pass 3. Only code 2 contains SUL, and the search
    // alone must close the dialog with that row: if it stayed open, the driver would cancel it and
    // the value would be null.
    void oneRowAccepts()
    {
        Value value;
        bool ran = false;
        WhileShown driver(&dialog(), [&] {
            ran = true;
            search(QStringLiteral("sul"));
        });
        CHECKED(value = dialog().Open(Named, 1, 2, 4, pgWordSearch, QString()));
        QVERIFY(ran);
        QVERIFY(!dialog().isVisible());
        // The column's own type: a number.
        QVERIFY(value.isNumeric());
        QCOMPARE(value.toInt(), 2);
    }

    void firstListIsNeverSearched()
    {
        // A word left in the box from an earlier use runs no search on showing.
        dialog().Word_Search->setText(QStringLiteral("SUL"));
        int rows = 0;
        QWidget *focus = nullptr;
        WhileShown driver(&dialog(), [&] {
            rows = dialog().cdsMain.recordCount();
            focus = dialog().focusWidget();
        });
        CHECKED(dialog().Open(Named, 1, 2, 3, pgWordSearch, QString()));
        QVERIFY(driver.ran());
        // All seven rows of the statement; a search for the leftover SUL would have left one.
        QCOMPARE(rows, 7);
        QCOMPARE(focus, static_cast<QWidget *>(dialog().Word_Search));
        QCOMPARE(dialog().Word_Search->selectedText(), QStringLiteral("SUL"));
    }

    void okOnEmptyListGivesNull_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "OK";
        QTest::newRow("double click") << "double click";
        QTest::newRow("Cancela") << "Cancela";
    }
    void okOnEmptyListGivesNull()
    {
        QFETCH(QString, how);
        bool closed = false;
        WhileShown driver(&dialog(), [&] {
            search(QStringLiteral("nada assim"));
            // A failed comparison here returns from the lambda only, so the driver still cancels
            // the dialog and Open returns.
            QCOMPARE(dialog().cdsMain.recordCount(), 0);
            if (how == QLatin1String("OK"))
                QTest::mouseClick(dialog().B_OK, Qt::LeftButton);
            else if (how == QLatin1String("double click"))
                QTest::mouseDClick(dialog().DBGrid1->viewport(), Qt::LeftButton, {},
                                   QPoint(20, 10));
            else
                QTest::mouseClick(dialog().B_Cancela, Qt::LeftButton);
            // Read inside the body, because the driver cancels a dialog that is still open right
            // afterwards and would hide a button that did nothing.
            closed = !dialog().isVisible();
        });
        // Starts as a number, so the null checked below can only have come from Open.
        Value value = Value::fromInt32(1);
        CHECKED(value = dialog().Open(Named, 1, 2, 3, pgWordSearch, QString()));
        QVERIFY(driver.ran());
        QVERIFY(closed);
        QVERIFY(value.isNull());
    }

    void listStyle_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("OK") << "OK";
        QTest::newRow("double click") << "double click";
    }
    void listStyle()
    {
        QFETCH(QString, how);
        dialog().Word_Search->setText(QStringLiteral("SUL"));
        // These start true so that the negated checks below fail if the body never sets them.
        bool panel = true, localiza = true, pesquisar = true;
        QWidget *focus = nullptr;
        QStringList afterF3;
        WhileShown driver(&dialog(), [&] {
            panel = dialog().Panel1->isVisible();
            localiza = dialog().B_Localiza->isVisible();
            pesquisar = dialog().Pesquisar1->isEnabled();
            focus = dialog().focusWidget();
            // With SUL still in the box, a search would cut the list to one row; all seven must
            // remain after F3.
            QTest::keyClick(dialog().DBGrid1, Qt::Key_F3);
            afterF3 = column(QStringLiteral("CODIGO"));
            QTest::keyClick(dialog().DBGrid1, Qt::Key_Down);
            if (how == QLatin1String("Enter")) {
                QTest::keyClick(dialog().DBGrid1, Qt::Key_Return);
            } else if (how == QLatin1String("OK")) {
                QTest::mouseClick(dialog().B_OK, Qt::LeftButton);
            } else {
                // Down has moved from code 1 to code 2, so the current cell is in the SUL row, and
                // result field 2 returns its description.
                const QRect cell = dialog().DBGrid1->visualRect(dialog().DBGrid1->currentIndex());
                QTest::mouseDClick(dialog().DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
            }
        });
        Value value;
        CHECKED(value = dialog().Open(Named, 2, 1, 1, pgSingle, QStringLiteral("CODIGO")));
        QVERIFY(driver.ran());
        QVERIFY(!panel);
        QVERIFY(!localiza);
        QVERIFY(!pesquisar);
        QCOMPARE(focus, static_cast<QWidget *>(dialog().DBGrid1));
        QCOMPARE(afterF3, (QStringList {"1", "2", "3", "4", "6", "7", "8"}));
        QCOMPARE(value.toString(), QStringLiteral("SUL"));
    }

    void openErrorsReachTheCaller_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("orderField");
        QTest::addColumn<int>("resultField");
        QTest::newRow("statement rejected") << "SELECT NADA FROM KORVA_MAT.LOCAL_TESTE"
                                            << "" << 1;
        QTest::newRow("unknown order column") << Named << "NADA" << 1;
        // The statement has two columns, so position 3 is past the end.
        QTest::newRow("result column outside") << Named << "" << 3;
    }
    void openErrorsReachTheCaller()
    {
        QFETCH(QString, sql);
        QFETCH(QString, orderField);
        QFETCH(int, resultField);
        MessageRecorder messages;
        // Only keeps the test from hanging should the dialog appear after all; ran() is not
        // checked because an Open that throws need not show it.
        WhileShown driver(&dialog(), [&] { QTest::mouseClick(dialog().B_OK, Qt::LeftButton); });
        QString error;
        try {
            dialog().Open(sql, resultField, 2, 3, pgWordSearch, orderField);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY(!error.isEmpty());
        // The error reaches the caller as an exception and must not be shown to the user as a
        // message too.
        QCOMPARE(messages.count(), 0);
        QVERIFY(!dialog().isVisible());
        QVERIFY(!dialog().cdsMain.isOpen());
    }

    void rejectedSearchShowsTheServerMessage_data()
    {
        QTest::addColumn<bool>("byTitle");
        QTest::newRow("search") << false;
        QTest::newRow("title click") << true;
    }
    void rejectedSearchShowsTheServerMessage()
    {
        QFETCH(bool, byTitle);
        MessageRecorder messages;
        bool open = false;
        int rows = -1;
        bool pointer = true;
        WhileShown driver(&dialog(), [&] {
            // The first list has loaded by now, so the failure hits the later search or reordering
            // and not Open itself.
            QVERIFY(m_fixture->dropTable());
            if (byTitle)
                clickTitle(1);
            else
                search(QStringLiteral("SUL"));
            open = dialog().isVisible();
            rows = dialog().DBGrid1->model()->rowCount();
            pointer = QApplication::overrideCursor() != nullptr;
        });
        Value value;
        CHECKED(value = dialog().Open(Named, 1, 2, 3, pgWordSearch, QString()));
        QVERIFY(driver.ran());
        // Unlike a failure in Open, this one leaves the dialog open with an empty grid, a restored
        // pointer and one critical message.
        QVERIFY(open);
        QCOMPARE(rows, 0);
        QVERIFY(!pointer);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().icon, QMessageBox::Critical);
        QVERIFY2(messages.last().text.contains(QLatin1String("LOCAL_TESTE")),
                 qPrintable(messages.last().text));
        QVERIFY(value.isNull());
    }

    void releasedWhileShowing()
    {
        WhileShown driver(&dialog(), [&] { delete m_dialog; });
        // Keeps the address for the call, since the body empties m_dialog while Open is still
        // running. Open must then return null without touching the destroyed object.
        TF_PesquisaGlobal7 *raw = m_dialog;
        Value value = Value::fromInt32(1);
        CHECKED(value = raw->Open(Named, 1, 2, 3, pgWordSearch, QString()));
        QVERIFY(driver.ran());
        QVERIFY(!m_dialog);
        QVERIFY(value.isNull());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_PesquisaGlobal7)
#include "tst_pesquisaglobal7.moc"
