/*
 * Presents a data set as zero-based rows and fields, translating rows to the data set's record
 * number, which counts from one. A missing or closed data set reads as zero rows with no current
 * row.
 */
#include "platform/report/DataSetPipeline.h"

#include "platform/db/DataSet.h"

namespace r120::report {

DataSetPipeline::DataSetPipeline(db::DataSet *dataSet, QString name)
    : Pipeline(std::move(name))
    , m_dataSet(dataSet)
{
}

int DataSetPipeline::rowCount() const
{
    return m_dataSet && m_dataSet->isOpen() ? m_dataSet->recordCount() : 0;
}

int DataSetPipeline::fieldCount() const
{
    return m_dataSet && m_dataSet->isOpen() ? m_dataSet->fieldCount() : 0;
}

QString DataSetPipeline::fieldName(int field) const
{
    // Unlike the counts, this needs a data set to be present and a field index that belongs to it.
    return m_dataSet->field(field).fieldName();
}

int DataSetPipeline::fieldIndex(const QString &name) const
{
    return m_dataSet ? m_dataSet->fieldIndex(name) : -1;
}

const db::Value &DataSetPipeline::value(int row, int field) const
{
    return m_dataSet->valueAt(row, field);
}

int DataSetPipeline::currentRow() const
{
    if (!m_dataSet || !m_dataSet->isOpen() || m_dataSet->isEmpty())
        return -1;
    return m_dataSet->recNo() - 1;
}

void DataSetPipeline::setCurrentRow(int row)
{
    if (!m_dataSet || !m_dataSet->isOpen() || row < 0 || row >= m_dataSet->recordCount())
        return;
    // The data set is moved only when it stands elsewhere, so setting the same row twice does not
    // move it.
    if (m_dataSet->recNo() != row + 1)
        m_dataSet->setRecNo(row + 1);
}

void DataSetPipeline::doOpen()
{
    if (m_dataSet && !m_dataSet->isOpen())
        m_dataSet->open();
}

} // namespace r120::report
