#pragma once

#include "platform/report/Band.h"
#include "platform/report/Component.h"

#include <memory>

namespace r120::report {

class ReportBody;

// A break on a field's value: when the value changes between two rows, the
// footer prints after the first and the header before the second. The
// header is printed again at the top of each further page that the group's
// rows reach, from what it printed first (its callback does not run again).
class Group : public Component
{
public:
    Group(QString name, QString field, ReportBody *body);
    ~Group() override;

    ReportBody *body() const { return m_body; }
    const QString &field() const { return m_field; }
    void setField(const QString &field) { m_field = field; }

    // Each value after the first starts on a new page.
    bool startsNewPage() const { return m_newPage; }
    void setStartsNewPage(bool on) { m_newPage = on; }
    // The whole group moves to the next page when it does not fit in the
    // rest of the current one (it still breaks when longer than a page).
    bool keepsTogether() const { return m_keepTogether; }
    void setKeepsTogether(bool on) { m_keepTogether = on; }
    bool reprintsHeader() const { return m_reprintHeader; }
    void setReprintsHeader(bool on) { m_reprintHeader = on; }
    // The field whose value titles the group's outline entries; the group
    // field when empty.
    const QString &outlineField() const { return m_outlineField; }
    void setOutlineField(const QString &field) { m_outlineField = field; }

    Band &header() { return *m_header; }
    const Band &header() const { return *m_header; }
    Band &footer() { return *m_footer; }
    const Band &footer() const { return *m_footer; }

private:
    ReportBody *m_body;
    QString m_field;
    QString m_outlineField;
    bool m_newPage = false;
    bool m_keepTogether = false;
    bool m_reprintHeader = true;
    std::unique_ptr<Band> m_header;
    std::unique_ptr<Band> m_footer;
};

} // namespace r120::report
