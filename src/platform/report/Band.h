#pragma once

#include "platform/report/Component.h"
#include "platform/report/ReportObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace r120::report {

class Group;
class ReportBody;

// A horizontal strip of a report printed at one moment of the traversal.
// Its height is the design height; a band that grows takes the height its
// contents need (stretching texts, sub-reports), one that does not clips
// them. The before-print callback runs each time the band is about to be
// laid out, before its visibility is read, so it may hide the band, change
// objects or re-open a sub-report's data.
class Band : public Component
{
public:
    enum class Type : std::uint8_t {
        Title,
        PageHeader,
        GroupHeader,
        Detail,
        GroupFooter,
        PageFooter,
        Summary
    };
    using Callback = std::function<void(Band &)>;

    Band(Type type, QString name, ReportBody *body, Group *group = nullptr);
    ~Band() override;

    Type type() const { return m_type; }
    ReportBody *body() const { return m_body; }
    Group *group() const { return m_group; }

    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }
    bool grows() const { return m_grows; }
    void setGrows(bool on) { m_grows = on; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    // Start on a new page unless the page holds nothing yet.
    bool startsNewPage() const { return m_newPage; }
    void setStartsNewPage(bool on) { m_newPage = on; }
    // Move whole to the next page (with the sub-reports it holds) rather
    // than start on this one and go on over the next.
    bool keepsTogether() const { return m_keepTogether; }
    void setKeepsTogether(bool on) { m_keepTogether = on; }

    // A title band printed again at the top of each further page that its
    // body's rows reach, as it printed first (its callback does not run
    // again): the column headings of a list. Not above a summary that goes
    // on alone, nor for a title holding sub-reports; other bands ignore it.
    bool reprintsOnNewPage() const { return m_reprint; }
    void setReprintsOnNewPage(bool on) { m_reprint = on; }

    const Callback &beforePrint() const { return m_beforePrint; }
    void setBeforePrint(Callback callback) { m_beforePrint = std::move(callback); }

    // Creates an object in this band; objects are drawn in the order added.
    template<class T, class... Args> T &add(Args &&...args)
    {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        T &ref = *object;
        adopt(std::move(object));
        return ref;
    }
    const std::vector<std::unique_ptr<ReportObject>> &objects() const { return m_objects; }
    ReportObject *findObject(const QString &name) const;

private:
    void adopt(std::unique_ptr<ReportObject> object);

    Type m_type;
    ReportBody *m_body;
    Group *m_group;
    double m_height = 0;
    bool m_grows = false;
    bool m_visible = true;
    bool m_newPage = false;
    bool m_keepTogether = false;
    bool m_reprint = false;
    Callback m_beforePrint;
    std::vector<std::unique_ptr<ReportObject>> m_objects;
};

} // namespace r120::report
