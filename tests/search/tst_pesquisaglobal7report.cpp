/*
 * Drives the search dialog TF_PesquisaGlobal7Report with clicks, key presses and painting against
 * the small table that SearchFixture fills, and checks what the user sees and what the caller
 * gets. A test sets the statement, the selection mode and the word through prepare() and then
 * calls Open(), which returns once the dialog is done. Steps that need the dialog on screen
 * therefore sit in a lambda handed to a WhileShown driver before that call. The lambdas copy what
 * they see into locals, and the checks after Open() compare these with the returned list. A null
 * list means the dialog was left without a choice, while an empty one means OK without marks.
 */
#include "SearchFixture.h"

#include "search/C_PesquisaGlobal7Report.h"
#include "search/DataSetModel.h"

#include "platform/db/Field.h"
#include "platform/ui/MessageRecorder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolButton>

using r120::search::TF_PesquisaGlobal7Report;
using r120::ui::MessageRecorder;

namespace {

// SEL, the shown columns and the active column, in the pickers' shape.
const QString MultiSql
    = QStringLiteral("SELECT 0 AS SEL, CODIGO AS \"Código\", DESCRICAO AS \"Descrição\", ATIVO "
                     "FROM KORVA_MAT.LOCAL_TESTE ORDER BY CODIGO");
// Single choice, no active flag.
const QString SingleSql = QStringLiteral("SELECT CODIGO AS \"Código\", DESCRICAO AS \"Descrição\" "
                                         "FROM KORVA_MAT.LOCAL_TESTE ORDER BY CODIGO");

using List = std::unique_ptr<QStringList>;

} // namespace

// Qt Test runs the private slots as tests, feeds each from the slot of the same name ending in
// _data where there is one, and calls init() and cleanup() round every data row. The helpers stand
// in the plain private section so that they are not run as tests.
class tst_PesquisaGlobal7Report : public QObject
{
    Q_OBJECT

private:
    // Has to outlive the dialog, so cleanup() deletes the dialog first and resets this afterwards.
    std::unique_ptr<SearchFixture> m_fixture;
    // Owned by hand, since a QPointer does not delete its object. It turns null when the dialog is
    // destroyed, which lets releasedWhileShowing() delete the dialog early and cleanup() still run
    // its delete, then on null.
    QPointer<TF_PesquisaGlobal7Report> m_dialog;

    // Dereferences without a check, so it may be used only between init() and the deletion of the
    // dialog.
    TF_PesquisaGlobal7Report &dialog() { return *m_dialog; }

    // Needed before each Open(), not just the first, because the dialog clears its parameters when
    // it closes. Parameters not set here, such as Parametros or DefaultOperator, are added by the
    // test between this call and Open().
    void prepare(bool multi, const QString &word, const QString &sql = QString())
    {
        // An empty `sql` picks the standard statement for the mode. A test's own statement must
        // match `multi` itself: with multiple selection its first column is the 0 AS SEL that
        // holds the marks.
        dialog().parametrosPesquisa.Sql = sql.isEmpty() ? (multi ? MultiSql : SingleSql) : sql;
        dialog().parametrosPesquisa.utilizaMultiplasSelecao = multi;
        // The box keeps its text from one use to the next, so the word is set even when it is
        // empty.
        dialog().Word_Search->setText(word);
    }

    // The codes of the fetched rows, in the result's order.
    QStringList codes()
    {
        // A closed result and a result without rows both give an empty list. The rows come
        // straight from cdsMain, so a header filter in the grid does not shorten the list.
        QStringList list;
        r120::db::DataSet &rows = dialog().cdsMain;
        if (!rows.isOpen())
            return list;
        // Looked up by name because the position depends on the mode: Código is column 1 after SEL
        // in MultiSql but column 0 in SingleSql.
        const int column = rows.fieldIndex(QStringLiteral("Código"));
        for (int r = 0; r < rows.recordCount(); ++r)
            list << rows.valueAt(r, column).toString();
        return list;
    }

    // The codes of the marked rows.
    QStringList marked()
    {
        // Works only while the result is open and has a SEL column, so it is for multi-select
        // statements. It reads the dataset and not the grid, and so also finds marks on rows that
        // a header filter hides.
        QStringList list;
        r120::db::DataSet &rows = dialog().cdsMain;
        const int code = rows.fieldIndex(QStringLiteral("Código"));
        const int sel = rows.fieldIndex(QStringLiteral("SEL"));
        for (int r = 0; r < rows.recordCount(); ++r) {
            // The statements select 0 AS SEL, so a fetched row starts unmarked and a mark is the
            // value 1 written into the local rows.
            if (rows.valueAt(r, sel).toInt() == 1)
                list << rows.valueAt(r, code).toString();
        }
        return list;
    }

    // The grid's index of the row with `code` in a slot.
    QModelIndex gridIndex(const QString &code, int slot)
    {
        // Asks the view's own model, so a row hidden by a header filter is not found and the
        // result is an invalid index. Slots are counted alike in both modes: 0 is the mark, 1 the
        // code and 2 the description, with slot 0 hidden for single choice.
        QAbstractItemModel *model = dialog().cxGrid1DBTableView1->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex codeIndex = model->index(r, 1);
            if (codeIndex.data().toString() == code)
                return model->index(r, slot);
        }
        return {};
    }

    // A real click on the mark box of the row with `code`.
    void clickMark(const QString &code)
    {
        // A failed check in this helper leaves only the helper, and the calling test goes on with
        // the failure recorded.
        QTableView *view = dialog().cxGrid1DBTableView1;
        const QModelIndex index = gridIndex(code, 0);
        QVERIFY2(index.isValid(), qPrintable(code));
        // The style is asked where it draws the box inside the cell, so that the click lands on
        // the box under whatever style is active and does not just select the row.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        // Without this flag the style lays the cell out as one with no check box and gives no
        // usable rectangle.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box
            = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        // The click goes to the viewport because visualRect() is in viewport coordinates and an
        // item view takes its mouse events there.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }

    // F3 is sent to the dialog itself, so the search does not depend on which control has the
    // focus. Exactly one hit accepts that row and closes the dialog, so callers that want to look
    // at the rows need a word with none or several.
    void runSearchByKey() { QTest::keyClick(&dialog(), Qt::Key_F3); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<SearchFixture>();
        // When this check fails in init(), Qt Test skips the test function, so no test runs on a
        // half-filled table.
        QVERIFY(m_fixture->eightPlaces());
        m_dialog = new TF_PesquisaGlobal7Report;
    }
    void cleanup()
    {
        // The dialog goes before the fixture it works on. Deleting is harmless when the test has
        // already destroyed the dialog, as the pointer is null then.
        delete m_dialog;
        m_fixture.reset();
        // Each test must leave the application without an override cursor, so a wait pointer that
        // a search fails to take back is caught here, whichever test caused it.
        QVERIFY(!QApplication::overrideCursor());
    }

    void oneRowClosesAtOnce_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        // Multi-select: returned although nobody marked it.
        QTest::newRow("multi-select, unmarked") << true << "NORTE"
                                                << "1";
        QTest::newRow("single choice") << false << "SUL"
                                       << "2";
        // OESTE and SUDESTE hold ESTE, LESTE too, but only OESTE is active.
        QTest::newRow("active rows only") << true << "OESTE"
                                          << "4";
    }
    // No WhileShown driver is needed: the first search finds exactly one row, so Open() returns by
    // itself. Afterwards the dialog must be hidden, its result closed and its parameters back to
    // their defaults, or the next caller would inherit this one's statement and mode.
    void oneRowClosesAtOnce()
    {
        QFETCH(bool, multi);
        QFETCH(QString, word);
        QFETCH(QString, expected);
        prepare(multi, word);
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(list);
        QCOMPARE(*list, QStringList {expected});
        QVERIFY(!dialog().isVisible());
        QVERIFY(!dialog().cdsMain.isOpen());
        QCOMPARE(dialog().parametrosPesquisa.Sql, QString());
        QCOMPARE(dialog().parametrosPesquisa.utilizaMultiplasSelecao, false);
    }

    void twoRowsMakeTheFirstCurrent()
    {
        prepare(false, QStringLiteral("SU")); // SUL and SUDESTE
        QStringList seen;
        // A failed QCOMPARE inside the lambda returns from the lambda alone, so the steps after
        // it, here the click on OK, are skipped. driver.ran() further down proves that the lambda
        // was reached at all.
        WhileShown driver(&dialog(), [&] {
            seen = codes();
            QCOMPARE(dialog().cxGrid1DBTableView1->currentIndex().row(), 0);
            QTest::mouseClick(dialog().B_OK, Qt::LeftButton);
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        // SingleSql does not mention ATIVO, so no active condition is added and the inactive
        // SUDESTE (8) is found along with SUL (2).
        QCOMPARE(seen, (QStringList {"2", "8"}));
        QVERIFY(list);
        QCOMPARE(*list, QStringList {"2"});
    }

    void operators_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("expected");
        // Code 5 is absent because its description is null, and a comparison with null does not
        // hold in SQL, whatever the operator.
        const QStringList notNull {"1", "2", "3", "4", "6", "7", "8"};
        // An empty word: every row whose column is not null...
        QTest::newRow("Iniciado, empty") << "Iniciado"
                                         << "" << notNull;
        QTest::newRow("Finalizado, empty") << "Finalizado"
                                           << "" << notNull;
        QTest::newRow("Contendo, empty") << "Contendo"
                                         << "" << notNull;
        // ...but "=" compares with the empty text, which the server takes for null.
        QTest::newRow("=, empty") << "="
                                  << "" << QStringList();
        QTest::newRow("Iniciado") << "Iniciado"
                                  << "SU" << QStringList {"2", "8"};
        // The word must end the text: LESTE, OESTE and SUDESTE do, which are codes 3, 4 and 8.
        QTest::newRow("Finalizado") << "Finalizado"
                                    << "ESTE" << QStringList {"3", "4", "8"};
        QTest::newRow("Contendo") << "Contendo"
                                  << "ES" << QStringList {"3", "4", "8"};
        // The row with the null description is missing here too, since null <> 'SUL' is not true
        // either.
        QTest::newRow("<>") << "<>"
                            << "SUL" << QStringList {"1", "3", "4", "6", "7", "8"};
        // SUL sorts after SUDESTE because L follows D in the third place. Untrimmed, the word
        // would begin with a blank, which sorts before the letters, and many more rows would
        // match.
        QTest::newRow(">=, blanks trimmed") << ">="
                                            << "  SUDESTE\t" << QStringList {"2", "8"};
    }
    // Each data row expects no hit or at least two. With exactly one the dialog would accept the
    // row and close, and the final check for a null list would fail.
    void operators()
    {
        QFETCH(QString, operador);
        QFETCH(QString, word);
        QFETCH(QStringList, expected);
        // A word that matches nothing gets the dialog on screen with an empty grid, so the rows
        // seen later can come only from the search under test.
        prepare(false, QStringLiteral("nada assim"));
        QStringList seen;
        WhileShown driver(&dialog(), [&] {
            QCOMPARE(codes(), QStringList());
            dialog().ComboBox2->setCurrentText(operador);
            // Setting the text of a list that cannot be edited does nothing when the entry does
            // not exist. This check keeps such a row from being tested with the operator chosen
            // before.
            QCOMPARE(dialog().ComboBox2->currentText(), operador);
            dialog().Word_Search->setText(word);
            runSearchByKey();
            seen = codes();
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(seen, expected);
        QVERIFY(!list);
    }

    void caseOptions_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("accepted"); // empty: nothing found
        // Only a to z change case on the dialog's side; the server's UPPER
        // turns the stored "café" into "CAFÉ", the word becomes "CAFé".
        QTest::newRow("upper, accented lower case") << "RadioMaiuscula"
                                                    << "café"
                                                    << "";
        // The mirror case: the word becomes "cafÉ" while the server's LOWER gives "café", so the
        // two differ in the last letter.
        QTest::newRow("lower, accented upper case") << "RadioMinuscula"
                                                    << "CAFÉ"
                                                    << "";
        QTest::newRow("identical, accented") << "RadioIdentico"
                                             << "café"
                                             << "6";
        QTest::newRow("upper") << "RadioMaiuscula"
                               << "norte"
                               << "1";
        // Both sides end as "norte": the word is lowered by the dialog and the stored NORTE by the
        // server.
        QTest::newRow("lower") << "RadioMinuscula"
                               << "NoRtE"
                               << "1";
        QTest::newRow("identical tells case apart") << "RadioIdentico"
                                                    << "norte"
                                                    << "";
    }
    // A single hit closes the dialog, so "found" shows as a returned list and a hidden dialog, and
    // "not found" as a dialog still open with no rows. That is why `accepted` alone decides which
    // outcome is checked.
    void caseOptions()
    {
        QFETCH(QString, option);
        QFETCH(QString, word);
        QFETCH(QString, accepted);
        prepare(false, QStringLiteral("nada assim"));
        bool openAfterSearch = false;
        WhileShown driver(&dialog(), [&] {
            // The radio button is found by its object name, which is what the data rows carry in
            // `option`.
            dialog().findChild<QRadioButton *>(option)->setChecked(true);
            dialog().Word_Search->setText(word);
            runSearchByKey();
            // Read right after the search: a hit has already hidden the dialog by now. The rows
            // are looked at only when it is still visible.
            openAfterSearch = dialog().isVisible();
            if (openAfterSearch)
                QCOMPARE(codes(), QStringList());
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(openAfterSearch, accepted.isEmpty());
        QCOMPARE(bool(list), !accepted.isEmpty());
        if (list)
            QCOMPARE(*list, QStringList {accepted});
        // The option stays for the next use.
        QVERIFY(dialog().findChild<QRadioButton *>(option)->isChecked());
    }

    // Words with a meaning in SQL text. Each must reach the server as the value of a parameter, so
    // it is compared as plain text and can neither end a literal nor a comment of the statement.
    void wordIsBound_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("expected");
        const QStringList notNull {"1", "2", "3", "4", "6", "7", "8"};
        QTest::newRow("quote") << "d'água" << QStringList {"7"};
        QTest::newRow("injection") << "x' OR '1'='1" << QStringList();
        // Percent signs and underscores keep their LIKE meaning.
        QTest::newRow("percent") << "%" << notNull;
        // With the percent signs put round it the pattern is "%_%", which any text of at least one
        // character matches.
        QTest::newRow("underscore") << "_" << notNull;
        QTest::newRow("parameter name") << ":DESCRICAO" << QStringList();
        QTest::newRow("comment") << "*/ OR 1=1 --" << QStringList();
    }
    void wordIsBound()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, expected);
        prepare(false, QStringLiteral("nada assim"));
        QStringList seen;
        QString text;
        QString bound;
        MessageRecorder messages;
        WhileShown driver(&dialog(), [&] {
            // With the word taken as typed, the column stands in the condition without a case
            // function and the bound value equals the typed word. The exact comparisons at the end
            // rely on both.
            dialog().RadioIdentico->setChecked(true);
            dialog().Word_Search->setText(word);
            runSearchByKey();
            seen = codes();
            text = dialog().query->text();
            // The word is the first parameter here because SingleSql brings none of its own.
            bound = dialog().query->params().at(0).value().toString();
        });
        R120_CHECK(dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(messages.count(), 0);
        QCOMPARE(seen, expected);
        // The default operator looks for the word anywhere in the text, hence a percent sign on
        // either side: d'água is bound as %d'água%.
        QCOMPARE(bound, QLatin1Char('%') + word + QLatin1Char('%'));
        // The caller's statement stays unchanged as the inner query T, and the condition is put
        // round it. The comparison is exact down to the line breaks, so a change in how the dialog
        // lays out its statement has to be repeated here.
        QCOMPARE(text,
                 QStringLiteral("SELECT T.*  FROM (\n%1\n) T \n/* Clausula WHERE */\n"
                                "WHERE \"Descrição\" LIKE :PALAVRA_PESQUISA\n"
                                "/* Clausula ORDER BY */")
                     .arg(SingleSql));
    }

    void placeholderAvoidsCallerParameters()
    {
        // The caller's statement already uses the dialog's first choice of
        // name (left unbound, so null).
        prepare(false, QStringLiteral("SU"),
                QStringLiteral("SELECT CODIGO AS \"Código\", DESCRICAO AS \"Descrição\" FROM "
                               "KORVA_MAT.LOCAL_TESTE WHERE :PALAVRA_PESQUISA IS NULL "
                               "AND DESCRICAO <> ':PALAVRA_PESQUISA_1' ORDER BY CODIGO"));
        QStringList seen;
        QString text;
        WhileShown driver(&dialog(), [&] {
            seen = codes();
            text = dialog().query->text();
        });
        R120_CHECK(dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(seen, (QStringList {"2", "8"}));
        // PALAVRA_PESQUISA is taken by the caller's parameter, so the next name is _1. That name
        // also occurs in the caller's statement, but inside a quoted literal, which does not count
        // as a use.
        QVERIFY(text.contains(QLatin1String("LIKE :PALAVRA_PESQUISA_1\n")));
    }

    void callerParametersAreBound()
    {
        prepare(true, QString(),
                QStringLiteral("SELECT 0 AS SEL, CODIGO AS \"Código\", DESCRICAO AS "
                               "\"Descrição\" FROM KORVA_MAT.LOCAL_TESTE WHERE CODIGO >= :MINIMO "
                               "ORDER BY CODIGO"));
        // The statement does not mention ATIVO, so only MINIMO = 6 limits the rows: first 6, 7 and
        // 8, the last of them inactive. The search for "su" then leaves 8 alone. Were the value
        // dropped after the first search, SUL (2) could not be shut out this way.
        dialog().parametrosPesquisa.Parametros
            = {{QStringLiteral("MINIMO"), r120::db::Value::fromInt32(6)}};
        QStringList first;
        WhileShown driver(&dialog(), [&] {
            first = codes();
            // Still bound in every search: one row left, accepted.
            dialog().Word_Search->setText(QStringLiteral("su"));
            runSearchByKey();
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(first, (QStringList {"6", "7", "8"}));
        QVERIFY(list);
        QCOMPARE(*list, QStringList {"8"});
        // The values are given up on closing along with the statement they belong to.
        QVERIFY(dialog().parametrosPesquisa.Parametros.empty());
    }

    // The steps build on each other. The dialog starts with Ativos ticked and Inativos clear;
    // clearing Ativos leaves neither, ticking Inativos shows the inactive rows, and ticking Ativos
    // again shows both kinds.
    void activeBoxes()
    {
        prepare(true, QString());
        MessageRecorder messages;
        QStringList activeOnly, inactiveOnly, both, afterMessage;
        QColor inactiveText, activeText;
        WhileShown driver(&dialog(), [&] {
            QVERIFY(dialog().pnlAtivo->isVisible());
            activeOnly = codes();
            // Both cleared: a message, and the rows stay.
            QTest::mouseClick(dialog().chkAtivos, Qt::LeftButton);
            afterMessage = codes();
            QCOMPARE(messages.count(), 1);
            // Ativos stays cleared after the message, which is why this click gives just 3 and 8
            // and not all the rows.
            QTest::mouseClick(dialog().chkInativos, Qt::LeftButton);
            inactiveOnly = codes();
            QImage image(40, 20, QImage::Format_RGB32);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            // The drawing handler is called directly. It puts its colours into the option it is
            // given, so the palette can be read back afterwards, and the image merely gives the
            // painter something to paint on.
            dialog().cxGrid1DBTableView1CustomDrawCell(&painter, option, gridIndex("3", 2));
            inactiveText = option.palette.color(QPalette::Text);
            QTest::mouseClick(dialog().chkAtivos, Qt::LeftButton);
            both = codes();
            QStyleOptionViewItem activeOption;
            activeOption.rect = image.rect();
            dialog().cxGrid1DBTableView1CustomDrawCell(&painter, activeOption, gridIndex("1", 2));
            activeText = activeOption.palette.color(QPalette::Text);
        });
        R120_CHECK(dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(activeOnly, (QStringList {"1", "2", "4", "6", "7"}));
        QCOMPARE(afterMessage, activeOnly);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().icon, QMessageBox::Information);
        QCOMPARE(messages.last().text,
                 QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        QCOMPARE(inactiveOnly, (QStringList {"3", "8"}));
        // Code 5 is missing even with both boxes ticked, because the empty word still leaves out a
        // null description.
        QCOMPARE(both, (QStringList {"1", "2", "3", "4", "6", "7", "8"}));
        QCOMPARE(inactiveText, QColor(Qt::red));
        QCOMPARE(activeText, QColor(Qt::black));
    }

    void selectedRowColours()
    {
        prepare(false, QString());
        QColor text;
        QRgb fill = 0;
        WhileShown driver(&dialog(), [&] {
            QImage image(40, 20, QImage::Format_RGB32);
            // Green is neither of the expected colours, so the pixel read later shows that the
            // handler itself painted the background.
            image.fill(Qt::green);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            option.state |= QStyle::State_Selected;
            {
                // The inner block ends the painter before the image is read, so the drawing is
                // finished by then.
                QPainter painter(&image);
                dialog().cxGrid1DBTableView1CustomDrawCell(&painter, option, gridIndex("1", 2));
            }
            text = option.palette.color(QPalette::HighlightedText);
            fill = image.pixel(5, 5);
        });
        R120_CHECK(dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(text, QColor(Qt::white));
        QCOMPARE(QColor(fill), QColor(10, 36, 106));
    }

    void boxClickDoesNotAccept()
    {
        // No active row holds LESTE; one inactive row does.
        prepare(true, QStringLiteral("LESTE"));
        bool stillOpen = false;
        QStringList seen;
        WhileShown driver(&dialog(), [&] {
            QCOMPARE(codes(), QStringList());
            // With both boxes ticked the result is LESTE alone. A search by key would accept a
            // single row at once, but a search started by a box only shows it, so that the user
            // can go on changing the boxes.
            QTest::mouseClick(dialog().chkInativos, Qt::LeftButton);
            seen = codes();
            stillOpen = dialog().isVisible();
            QTest::mouseClick(dialog().B_OK, Qt::LeftButton);
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(seen, QStringList {"3"});
        QVERIFY(stillOpen);
        QVERIFY(list);
        QCOMPARE(*list, QStringList {"3"}); // the one row fetched, unmarked
    }

    // Marks live in the SEL column of the fetched rows, and each new search fetches them again
    // with SEL as 0. The test shows this for both ways to search again, the key and the boxes.
    void searchDropsMarks()
    {
        prepare(true, QString());
        QStringList beforeSearch, afterSearch, beforeBox, afterBox;
        WhileShown driver(&dialog(), [&] {
            clickMark("2");
            clickMark("6");
            beforeSearch = marked();
            // The word is empty, so five rows come back and the dialog stays open for the next
            // steps.
            runSearchByKey();
            afterSearch = marked();
            clickMark("4");
            beforeBox = marked();
            QTest::mouseClick(dialog().chkInativos, Qt::LeftButton);
            afterBox = marked();
        });
        R120_CHECK(dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(beforeSearch, (QStringList {"2", "6"}));
        QCOMPARE(afterSearch, QStringList());
        QCOMPARE(beforeBox, QStringList {"4"});
        QCOMPARE(afterBox, QStringList());
    }

    void markingButtons()
    {
        prepare(true, QString());
        QStringList inverted, cleared, all;
        WhileShown driver(&dialog(), [&] {
            clickMark("2");
            // Makes 6 current after the mark on 2, so that the later check can tell whether the
            // marking buttons, which go through the rows, put the current row back.
            dialog().cxGrid1DBTableView1->setCurrentIndex(gridIndex("6", 1));
            QTest::mouseClick(dialog().b_InverterSelecao, Qt::LeftButton);
            // Five active rows with 2 marked: inverting clears 2 and marks 1, 4, 6 and 7.
            inverted = marked();
            QTest::mouseClick(dialog().b_DesmarcarTodos, Qt::LeftButton);
            cleared = marked();
            QTest::mouseClick(dialog().b_SelecionarTodos, Qt::LeftButton);
            all = marked();
            // The row that was current stays current.
            QCOMPARE(dialog()
                         .cxGrid1DBTableView1->currentIndex()
                         .sibling(dialog().cxGrid1DBTableView1->currentIndex().row(), 1)
                         .data()
                         .toString(),
                     QStringLiteral("6"));
            QTest::mouseClick(dialog().B_OK, Qt::LeftButton);
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(inverted, (QStringList {"1", "4", "6", "7"}));
        QCOMPARE(cleared, QStringList());
        QCOMPARE(all, (QStringList {"1", "2", "4", "6", "7"}));
        QVERIFY(list);
        QCOMPARE(*list, (QStringList {"1", "2", "4", "6", "7"}));
    }

    void headerFilterHidesRowsFromButtons()
    {
        prepare(true, QString());
        QStringList afterSelectAll, afterInvert;
        int shown = 0;
        WhileShown driver(&dialog(), [&] {
            // Row 7 is marked before the filter is set, because afterwards gridIndex() would no
            // longer find it.
            clickMark("7");
            dialog().filtrarColuna(2, QStringLiteral("NORTE"));
            shown = dialog().cxGrid1DBTableView1->model()->rowCount();
            // The buttons work on the shown rows only. With NORTE alone in view, this marks 1 and
            // leaves the mark on 7, and inverting then clears 1 and again leaves 7 as it is.
            QTest::mouseClick(dialog().b_SelecionarTodos, Qt::LeftButton);
            afterSelectAll = marked();
            QTest::mouseClick(dialog().b_InverterSelecao, Qt::LeftButton);
            afterInvert = marked();
            QTest::mouseClick(dialog().b_SelecionarTodos, Qt::LeftButton);
            QTest::mouseClick(dialog().B_OK, Qt::LeftButton);
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QCOMPARE(shown, 1);
        QCOMPARE(afterSelectAll, (QStringList {"1", "7"}));
        QCOMPARE(afterInvert, QStringList {"7"});
        QVERIFY(list);
        // The hidden row's mark counts, in the result's order.
        QCOMPARE(*list, (QStringList {"1", "7"}));
    }

    void okWithoutMarksGivesEmptyList()
    {
        prepare(true, QString());
        // Five rows are fetched and none is marked, so OK gives a list without entries. It is not
        // null, as a caller tells this apart from cancelling, and it differs from
        // boxClickDoesNotAccept(), where a sole unmarked row is returned.
        WhileShown driver(&dialog(), [&] { QTest::mouseClick(dialog().B_OK, Qt::LeftButton); });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QVERIFY(list);
        QCOMPARE(*list, QStringList());
    }

    void singleChoiceOnEmptyGrid()
    {
        prepare(false, QStringLiteral("nada assim"));
        WhileShown driver(&dialog(), [&] {
            QCOMPARE(dialog().cxGrid1DBTableView1->model()->rowCount(), 0);
            // Return in the grid accepts as OK does. Without a current row the single choice still
            // gives a list of one entry, and that entry is an empty text, so a caller cannot take
            // a list with one entry as proof of a chosen row.
            QTest::keyClick(dialog().cxGrid1DBTableView1, Qt::Key_Return);
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QVERIFY(list);
        QCOMPARE(*list, QStringList {QString()});
    }

    void doubleClickAddsTheRowToTheMarks()
    {
        prepare(true, QString());
        WhileShown driver(&dialog(), [&] {
            // Marked first, yet 6 comes second in the list: the order is that of the result and
            // not that of the clicks.
            clickMark("6");
            QTableView *view = dialog().cxGrid1DBTableView1;
            // The cell in slot 2 is used so that neither click falls on the mark box and toggles
            // it.
            const QRect cell = view->visualRect(gridIndex("2", 2));
            // As a hand does it: a click, then the second press.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QVERIFY(list);
        QCOMPARE(*list, (QStringList {"2", "6"}));
    }

    void closingOtherwiseGivesNoList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancela") << "Cancela";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close box") << "close";
    }
    void closingOtherwiseGivesNoList()
    {
        QFETCH(QString, how);
        prepare(true, QString());
        // These two are moved away from their defaults so that the checks after Open() can see
        // them put back: 1 has to become 3 again and ATIVO an empty name.
        dialog().parametrosPesquisa.DefaultOperator = 1;
        dialog().parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        WhileShown driver(&dialog(), [&] {
            // The mark shows that closing in one of these ways drops even a choice already made.
            clickMark("1");
            if (how == QLatin1String("Cancela"))
                QTest::mouseClick(dialog().B_Cancela, Qt::LeftButton);
            else if (how == QLatin1String("Esc"))
                QTest::keyClick(dialog().cxGrid1DBTableView1, Qt::Key_Escape);
            else
                dialog().close();
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QVERIFY(!list);
        const r120::search::TParametrosPesquisa &p = dialog().parametrosPesquisa;
        QCOMPARE(p.Sql, QString());
        QCOMPARE(p.utilizaMultiplasSelecao, false);
        QCOMPARE(p.nomeCampoAtivo, QString());
        QCOMPARE(p.DefaultField.toInt(), 2);
        QCOMPARE(p.DefaultOperator.toInt(), 3);
        QCOMPARE(p.ResultField.toInt(), 1);
        QCOMPARE(p.Style, r120::search::pgWordSearch);

        // A second use without a new statement cannot open it: no window.
        bool shown = false;
        WhileShown second(&dialog(), [&] { shown = true; });
        R120_CHECK(list = dialog().Open());
        QVERIFY(!list);
        QVERIFY(!shown);
    }

    // The limit is ten columns besides the mark: eleven with SEL or ten without fit, and one more
    // does not.
    void tooManyColumns_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("fits");
        QTest::newRow("multi-select, eleven") << true << 11 << true;
        QTest::newRow("multi-select, twelve") << true << 12 << false;
        QTest::newRow("single choice, ten") << false << 10 << true;
        QTest::newRow("single choice, eleven") << false << 11 << false;
    }
    void tooManyColumns()
    {
        QFETCH(bool, multi);
        QFETCH(int, columns);
        QFETCH(bool, fits);
        QStringList select;
        if (multi)
            select << QStringLiteral("0 AS SEL");
        select << QStringLiteral("CODIGO AS \"Código\"");
        // The number in the name is the count of columns so far, which keeps the names distinct.
        // Eleven columns with SEL run from C2 to C10, ten without it from C1 to C9.
        while (select.size() < columns)
            select << QStringLiteral("DESCRICAO AS C%1").arg(select.size());
        // SU finds two rows, so a statement that fits puts the dialog on screen and is not
        // answered at once.
        prepare(multi, QStringLiteral("SU"),
                QStringLiteral("SELECT %1 FROM KORVA_MAT.LOCAL_TESTE ORDER BY CODIGO")
                    .arg(select.join(QStringLiteral(", "))));
        MessageRecorder messages;
        bool shown = false;
        int visibleSlots = 0;
        WhileShown driver(&dialog(), [&] {
            shown = true;
            for (int s = 0; s < TF_PesquisaGlobal7Report::SlotCount; ++s)
                visibleSlots += dialog().cxGrid1DBTableView1->isColumnHidden(s) ? 0 : 1;
        });
        List list;
        R120_CHECK(list = dialog().Open());
        // With too many columns Open() gives no window, no list and no message, so the caller gets
        // nothing but the null list.
        QCOMPARE(shown, fits);
        QVERIFY(!list);
        QCOMPARE(messages.count(), 0);
        if (fits) // slot 10 is never shown: nine columns besides the mark
            QCOMPARE(visibleSlots, multi ? 10 : 9);
    }

    void laterUseShowsAllItsColumns()
    {
        prepare(false, QStringLiteral("SU"));
        int first = 0, second = 0;
        // Counts the grid columns that are not hidden, the mark included when it is shown.
        const auto count = [&] {
            int n = 0;
            for (int s = 0; s < TF_PesquisaGlobal7Report::SlotCount; ++s)
                n += dialog().cxGrid1DBTableView1->isColumnHidden(s) ? 0 : 1;
            return n;
        };
        {
            // The inner block destroys this driver before the second use, so that its lambda
            // cannot run again.
            WhileShown driver(&dialog(), [&] { first = count(); });
            R120_CHECK(dialog().Open());
        }
        prepare(false, QStringLiteral("SU"),
                QStringLiteral("SELECT CODIGO AS \"Código\", DESCRICAO, DESCRICAO AS D2, "
                               "CODIGO AS C2 FROM KORVA_MAT.LOCAL_TESTE"));
        WhileShown driver(&dialog(), [&] {
            second = count();
            // Slot 0 belongs to the mark even when it is hidden, so the fourth column of the
            // statement, C2, is in slot 4.
            QCOMPARE(dialog().cxGrid1DBTableView1->model()->headerData(4, Qt::Horizontal),
                     QVariant(QStringLiteral("C2")));
        });
        R120_CHECK(dialog().Open());
        QCOMPARE(first, 2);
        // The first use hid the slots beyond its two columns, and the second must show those it
        // needs again.
        QCOMPARE(second, 4);
    }

    void rejectedSearchShowsTheServerMessage()
    {
        // Mentions ATIVO without such a column: the active condition fails.
        prepare(true, QString(),
                QStringLiteral("SELECT 0 AS SEL, CODIGO AS \"Código\", DESCRICAO AS \"Descrição\" "
                               "FROM KORVA_MAT.LOCAL_TESTE WHERE DESCRICAO <> 'INATIVO'"));
        MessageRecorder messages;
        bool open = false;
        // -1 cannot be a row count, and the flags likewise start at the value that fails the
        // check, so the checks hold only if the lambda has set them.
        int rows = -1;
        bool pointer = true;
        // After the failed search the dialog must still be usable: on screen, with an empty grid
        // and the normal pointer, and with buttons that cope with having no rows.
        WhileShown driver(&dialog(), [&] {
            open = dialog().isVisible();
            rows = dialog().cxGrid1DBTableView1->model()->rowCount();
            pointer = QApplication::overrideCursor() != nullptr;
            // Marking buttons on the empty grid do nothing.
            QTest::mouseClick(dialog().b_InverterSelecao, Qt::LeftButton);
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QVERIFY(open);
        QCOMPARE(rows, 0);
        QVERIFY(!pointer);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().icon, QMessageBox::Critical);
        // Compared without case because the text is the server's, and only the name of the column
        // in it matters.
        QVERIFY2(messages.last().text.contains(QLatin1String("ATIVO"), Qt::CaseInsensitive),
                 qPrintable(messages.last().text));
        QVERIFY(!list);
    }

    void keys()
    {
        prepare(false, QStringLiteral("nada assim"));
        bool localizaEnabled = false;
        QWidget *focusAfterTwo = nullptr;
        QWidget *focusAfterNone = nullptr;
        WhileShown driver(&dialog(), [&] {
            QLineEdit *box = dialog().Word_Search;
            box->clear();
            // Localizar follows the text of the box: disabled while it is empty, enabled as soon
            // as something is typed.
            QVERIFY(!dialog().B_Localiza->isEnabled());
            QTest::keyClicks(box, QStringLiteral("su"));
            localizaEnabled = dialog().B_Localiza->isEnabled();
            // Two rows: the search ends early and the focus stays.
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(codes(), (QStringList {"2", "8"}));
            focusAfterTwo = dialog().focusWidget();
            box->setText(QStringLiteral("zzz"));
            // Key_Enter is the key of the number pad, Key_Return the main one. Both must start the
            // search.
            QTest::keyClick(box, Qt::Key_Enter);
            QCOMPARE(codes(), QStringList());
            // With no rows found the search runs to its end and the focus goes to the grid, which
            // is why the Esc that closes the dialog is sent there.
            focusAfterNone = dialog().focusWidget();
            QTest::keyClick(dialog().cxGrid1DBTableView1, Qt::Key_Escape);
        });
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(driver.ran());
        QVERIFY(localizaEnabled);
        QCOMPARE(focusAfterTwo, static_cast<QWidget *>(dialog().Word_Search));
        QCOMPARE(focusAfterNone, static_cast<QWidget *>(dialog().cxGrid1DBTableView1));
        QVERIFY(!list);
        // The word stays for the next use.
        QCOMPARE(dialog().Word_Search->text(), QStringLiteral("zzz"));
    }

    void resultFieldChoosesTheColumn()
    {
        prepare(true, QStringLiteral("NORTE"));
        // Set on the dialog itself and not in parametrosPesquisa. It counts from 0 without SEL, so
        // 0 is the code and 1 the description.
        dialog().ResultField = 1; // the description, after SEL and the code
        List list;
        R120_CHECK(list = dialog().Open());
        QVERIFY(list);
        QCOMPARE(*list, QStringList {"NORTE"});
        dialog().ResultField = 0;
    }

    // The tick of a marked current (navy) row stands out from the unmarked
    // box: many pixels differ, and strongly.
    void tickOnTheCurrentRowIsVisible()
    {
        prepare(true, QString());
        QImage checked, unchecked;
        WhileShown driver(&dialog(), [&] {
            QTableView *view = dialog().cxGrid1DBTableView1;
            const QModelIndex mark = gridIndex("1", 0);
            view->setCurrentIndex(mark);
            // The row is selected for both pictures, so the highlight is the same in each and what
            // differs is the tick. The click on the mark may change the selection, hence the
            // second selectRow() after it.
            view->selectRow(mark.row());
            const QRect cell = view->visualRect(mark);
            unchecked = view->viewport()->grab(cell).toImage();
            clickMark("1");
            view->selectRow(mark.row());
            checked = view->viewport()->grab(cell).toImage();
            QTest::mouseClick(dialog().B_Cancela, Qt::LeftButton);
        });
        dialog().Open();
        QVERIFY(driver.ran());
        // The loop reads both pictures at the same positions, so they need the same size.
        QCOMPARE(checked.size(), unchecked.size());
        int strong = 0;
        for (int y = 0; y < checked.height(); ++y) {
            for (int x = 0; x < checked.width(); ++x) {
                const int a = qGray(checked.pixel(x, y));
                const int b = qGray(unchecked.pixel(x, y));
                // Grey levels run from 0 to 255. The navy fill (10, 36, 106) has level 38, so a
                // black tick on it differs by 38 and does not count, while a white one differs by
                // 217 and does.
                strong += std::abs(a - b) > 100 ? 1 : 0;
            }
        }
        QVERIFY2(strong >= 8, qPrintable(QStringLiteral("%1 strongly changed pixels").arg(strong)));
    }

    // "Localizar" disabled is drawn unlike "Localizar" enabled, and not in
    // the navy of the enabled captions.
    void disabledLocalizarLooksDisabled()
    {
        QToolButton *button = dialog().B_Localiza;
        // The button is drawn into an image without opening the dialog, as grab() renders a widget
        // that is not on screen. Enabled and disabled are set by hand, so the text of the word box
        // plays no part.
        button->setEnabled(false);
        const QImage disabled = button->grab().toImage();
        button->setEnabled(true);
        const QImage enabled = button->grab().toImage();
        QVERIFY(disabled != enabled);
        int navy = 0;
        // Only pixels of exactly this navy count. The smoothed edges of letters have mixed
        // colours, but the solid strokes of an enabled caption would be found.
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x)
                navy += QColor(disabled.pixel(x, y)) == QColor(0, 0, 128) ? 1 : 0;
        QCOMPARE(navy, 0);
    }

    // The headings look the same with rows and after a search that finds
    // nothing.
    void headingsKeepTheirLookOnAnEmptyResult()
    {
        prepare(true, QString());
        QImage withRows, withoutRows;
        QFont fontWith, fontWithout;
        WhileShown driver(&dialog(), [&] {
            QHeaderView *header = dialog().cxGrid1DBTableView1->horizontalHeader();
            withRows = header->grab().toImage();
            dialog().Word_Search->setText(QStringLiteral("NENHUM LUGAR"));
            runSearchByKey();
            QCOMPARE(codes(), QStringList());
            withoutRows = header->grab().toImage();
            QTest::mouseClick(dialog().B_Cancela, Qt::LeftButton);
        });
        dialog().Open();
        QVERIFY(driver.ran());
        // The pictures are compared pixel by pixel, so the size of the header and the widths of
        // its columns have to stay as well as font and colours.
        QCOMPARE(withoutRows, withRows);
        QVERIFY(dialog().cxGrid1DBTableView1->horizontalHeader()->font().bold());
    }

    // The dialog opens centred over the window that opened it, wherever
    // that window stands.
    void opensCentredOverItsOpener()
    {
        QDialog opener;
        // within the test screen, and not centred on it
        opener.setGeometry(20, 30, 700, 500);
        opener.show();
        // The dialog was created without a parent in init(), so nothing ties it to this window
        // beforehand. Waiting until the opener is active makes it the window from which Open() is
        // called.
        QVERIFY(QTest::qWaitForWindowActive(&opener));
        prepare(true, QString());
        QPoint centre;
        WhileShown driver(&dialog(), [&] {
            centre = dialog().frameGeometry().center();
            QTest::mouseClick(dialog().B_Cancela, Qt::LeftButton);
        });
        dialog().Open();
        QVERIFY(driver.ran());
        const QPoint expected = opener.frameGeometry().center();
        // The sum of the distances across and down may be 4 pixels, which allows for rounding and
        // frames: 2 and 2 passes, 3 and 2 does not.
        QVERIFY2((centre - expected).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2 against %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(expected.x())
                                .arg(expected.y())));
    }

    // The grid's vertical scroll bar runs top to bottom: at the first row
    // its handle is at the top, and the handle is drawn darker than the
    // track, so that it reads as the handle (also where the application's
    // style is Fusion, which draws it the other way round).
    void scrollBarRunsDownwards_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("default") << QString();
        QTest::newRow("Fusion") << QStringLiteral("Fusion");
    }
    void scrollBarRunsDownwards()
    {
        QFETCH(QString, style);
        const QString before = QApplication::style()->objectName();
        // Restores the style on every way out, including a failed check that returns early, so
        // that the tests after this one do not run under Fusion.
        const auto restore = qScopeGuard([&] {
            if (!style.isEmpty())
                QApplication::setStyle(before);
        });
        if (!style.isEmpty()) {
            QApplication::setStyle(style);
            // init() built the dialog under the former style, so it is built again for whatever it
            // sets up from the style on creation.
            delete m_dialog;
            m_dialog = new TF_PesquisaGlobal7Report;
        }
        prepare(true, QString());
        int value = -1, minimum = 0;
        bool inverted = true;
        double handle = 0, track = 0;
        WhileShown driver(&dialog(), [&] {
            // The bar needs a range to have both a handle and a track. Resizing takes effect in
            // the layout through events, so these are processed before the bar is measured.
            dialog().resize(526, 200); // fewer rows fit than there are
            QApplication::processEvents();
            QScrollBar *bar = dialog().cxGrid1DBTableView1->verticalScrollBar();
            value = bar->value();
            minimum = bar->minimum();
            inverted = bar->invertedAppearance() || bar->layoutDirection() == Qt::RightToLeft;
            // Filled by hand because the scroll bar's own method for this is protected. The style
            // works out the place of the handle from range, page step and position, so these must
            // match the bar that is grabbed.
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = option.sliderValue = bar->value();
            option.singleStep = bar->singleStep();
            option.pageStep = bar->pageStep();
            option.subControls = QStyle::SC_All;
            const QImage image = bar->grab().toImage();
            auto meanGray = [&](QStyle::SubControl part) {
                // Three pixels are cut off on each side to keep borders out of the mean, so a part
                // 17 pixels wide is measured over 11. A part with nothing left gives -1, which no
                // real grey level can be and which also avoids dividing by zero.
                const QRect r = bar->style()
                                    ->subControlRect(QStyle::CC_ScrollBar, &option, part, bar)
                                    .adjusted(3, 3, -3, -3);
                double sum = 0;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        sum += qGray(image.pixel(x, y));
                return r.isEmpty() ? -1.0 : sum / (r.width() * r.height());
            };
            handle = meanGray(QStyle::SC_ScrollBarSlider);
            // This is the track below the handle. With the bar at its first row there is none
            // above it.
            track = meanGray(QStyle::SC_ScrollBarAddPage);
            QTest::mouseClick(dialog().B_Cancela, Qt::LeftButton);
        });
        dialog().Open();
        QVERIFY(driver.ran());
        QCOMPARE(value, minimum);
        QVERIFY(!inverted);
        QVERIFY2(handle >= 0 && track >= 0, "the handle or the track has no area");
        QVERIFY2(
            handle < track,
            qPrintable(QStringLiteral("handle %1, track %2 (grey levels)").arg(handle).arg(track)));
    }

    void releasedWhileShowing()
    {
        prepare(true, QString());
        // Destroys the dialog while its own Open() is still running. Open() has to notice this and
        // return a null list without using its members again.
        WhileShown driver(&dialog(), [&] { delete m_dialog; });
        List list;
        // A plain pointer is kept for the call because m_dialog turns null in the middle of it. It
        // must not be used once Open() has returned.
        TF_PesquisaGlobal7Report *raw = m_dialog;
        R120_CHECK(list = raw->Open());
        QVERIFY(driver.ran());
        QVERIFY(!m_dialog);
        QVERIFY(!list);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_PesquisaGlobal7Report)
#include "tst_pesquisaglobal7report.moc"
