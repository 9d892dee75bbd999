#pragma once

#include "platform/report/Pipeline.h"

namespace r120::db {
class DataSet;
}

namespace r120::report {

// A pipeline over a data set of the data-access layer. Rows are read live,
// so a data set that a band callback closes and opens again is seen with
// its new rows by the next traversal. The engine's current row is the data
// set's record number, so callbacks may read the data set's fields.
class DataSetPipeline : public Pipeline
{
public:
    explicit DataSetPipeline(db::DataSet *dataSet, QString name = QString());

    db::DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(db::DataSet *dataSet) { m_dataSet = dataSet; }

    int rowCount() const override;
    int fieldCount() const override;
    QString fieldName(int field) const override;
    int fieldIndex(const QString &name) const override;
    const db::Value &value(int row, int field) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;

protected:
    // Opens the data set when it is closed; an open one is left as it is.
    void doOpen() override;

private:
    db::DataSet *m_dataSet;
};

} // namespace r120::report
