#pragma once

#include "platform/report/ReportObject.h"

#include <QByteArray>
#include <QImage>

namespace r120::report {

// A picture: either an image, or encoded bytes (PNG, JPEG, BMP...) that are
// decoded when the report is generated; bytes that do not decode print a
// crossed placeholder box and are reported.
//
// Stretched, the picture fills the box, keeping its proportions or not;
// otherwise it prints at its own size (from its resolution, 96 dpi when it
// has none), clipped to the box.
class Image : public ReportObject
{
public:
    explicit Image(QString name = QString());

    const QImage &image() const { return m_image; }
    void setImage(const QImage &image);
    const QByteArray &imageData() const { return m_data; }
    void setImageData(const QByteArray &data);
    void clear();
    bool isEmpty() const { return m_image.isNull() && m_data.isEmpty(); }

    bool stretches() const { return m_stretch; }
    void setStretches(bool on) { m_stretch = on; }
    bool keepsAspectRatio() const { return m_keepAspect; }
    void setKeepsAspectRatio(bool on) { m_keepAspect = on; }
    bool isCentered() const { return m_center; }
    void setCentered(bool on) { m_center = on; }

private:
    QImage m_image;
    QByteArray m_data;
    bool m_stretch = true;
    bool m_keepAspect = false;
    bool m_center = false;
};

} // namespace r120::report
