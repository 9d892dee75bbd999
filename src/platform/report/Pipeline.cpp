/*
 * Starts a traversal and adds lookup by name and bounds-checked reading to the row and field
 * accessors that subclasses supply.
 */
#include "platform/report/Pipeline.h"

namespace r120::report {

Pipeline::Pipeline(QString name)
    : m_name(std::move(name))
{
}

Pipeline::~Pipeline() = default;

void Pipeline::open()
{
    if (m_beforeOpen)
        m_beforeOpen(*this);
    doOpen();
    // Comes last, so reading starts at row 0 wherever the hook or doOpen() left the position.
    setCurrentRow(0);
}

void Pipeline::doOpen() { }

int Pipeline::fieldIndex(const QString &name) const
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i) {
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const db::Value &Pipeline::currentValue(int field) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const db::Value null = db::Value::null();
    const int row = currentRow();
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return null;
    return value(row, field);
}

} // namespace r120::report
