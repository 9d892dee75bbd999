#pragma once

#include "platform/report/TextObject.h"

namespace r120::report {

class Pipeline;

// A field of the current row, shown through its display format. The field
// is read from the pipeline of the report body that holds the band, or from
// another pipeline when one is set (its current row).
class DataText : public TextObject
{
public:
    explicit DataText(QString name = QString(), QString field = QString());

    const QString &field() const { return m_field; }
    void setField(const QString &field) { m_field = field; }
    Pipeline *pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline *pipeline) { m_pipeline = pipeline; }

private:
    QString m_field;
    Pipeline *m_pipeline = nullptr;
};

} // namespace r120::report
