#pragma once

#include "platform/db/Value.h"

#include <QString>
#include <functional>

namespace r120::report {

// Where a report body's rows come from. The engine reads rows by number and
// fields by index, and never cares what holds them: an in-memory table
// (TablePipeline) or a data set of the data-access layer (DataSetPipeline).
//
// A traversal (the main report, or a sub-report each time its band prints)
// starts with open(): the before-open hook runs first, so a report can
// re-run the query behind a sub-report's pipeline there; the engine then
// reads the rows the source holds at that moment.
class Pipeline
{
public:
    using Hook = std::function<void(Pipeline &)>;

    explicit Pipeline(QString name = QString());
    virtual ~Pipeline();
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    void setBeforeOpen(Hook hook) { m_beforeOpen = std::move(hook); }
    // Runs the before-open hook, makes the rows available and goes to the
    // first row.
    void open();

    virtual int rowCount() const = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    // Without regard to case; -1 when there is no such field.
    virtual int fieldIndex(const QString &name) const;
    // Row from 0; the row must exist.
    virtual const db::Value &value(int row, int field) const = 0;

    // The row the report is on (from 0; -1 when there are no rows). The
    // engine moves it as it prints, so band callbacks see the row that the
    // band shows.
    virtual int currentRow() const { return m_current; }
    virtual void setCurrentRow(int row) { m_current = row; }
    // The current row's value, or null when there is no such row or field.
    const db::Value &currentValue(int field) const;

protected:
    // What open() does after the hook; the default does nothing.
    virtual void doOpen();

private:
    QString m_name;
    Hook m_beforeOpen;
    int m_current = 0;
};

} // namespace r120::report
