/*
 * Holds a picture in one of two forms; setting either form empties the other, so both are never
 * filled.
 */
#include "platform/report/Image.h"

namespace r120::report {

Image::Image(QString name)
    : ReportObject(Kind::Image, std::move(name))
{
}

void Image::setImage(const QImage &image)
{
    m_image = image;
    m_data.clear();
}

void Image::setImageData(const QByteArray &data)
{
    m_data = data;
    m_image = QImage();
}

void Image::clear()
{
    m_image = QImage();
    m_data.clear();
}

} // namespace r120::report
