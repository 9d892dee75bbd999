#pragma once

#include "platform/report/TextObject.h"

namespace r120::report {

// A fixed text; band callbacks may change its caption.
class Label : public TextObject
{
public:
    explicit Label(QString name = QString(), QString caption = QString());

    const QString &caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_caption;
};

} // namespace r120::report
