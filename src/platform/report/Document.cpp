/*
 * Holds a report's pages and the tables of fonts, images and formats that drawing items refer to
 * by index. Entries are only added at the end, so an index handed out earlier stays valid.
 * pageText uses these tables to resolve a page-number item at drawing time.
 */
#include "platform/report/Document.h"

#include "platform/report/SystemVariable.h"

namespace r120::report {

Document::Document() = default;
Document::~Document() = default;

void Document::appendPage(std::unique_ptr<Page> page)
{
    m_pages.push_back(std::move(page));
}

int Document::fontIndex(const Font &font)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return static_cast<int>(i);
    }
    m_fonts.push_back(font);
    // Faces run parallel to fonts: one index serves both, so the two must grow together.
    m_faces.push_back(TextMetrics::face(font));
    return static_cast<int>(m_fonts.size()) - 1;
}

int Document::addImage(const QImage &image)
{
    m_images.push_back(image);
    return static_cast<int>(m_images.size()) - 1;
}

int Document::formatIndex(const QString &pattern)
{
    for (size_t i = 0; i < m_formats.size(); ++i) {
        if (m_formats[i].pattern() == pattern)
            return static_cast<int>(i);
    }
    m_formats.emplace_back(pattern);
    return static_cast<int>(m_formats.size()) - 1;
}

QByteArray Document::pageText(const DisplayItem &item, int pageIndex, float *x, float *width) const
{
    using Variable = SystemVariable::Variable;
    const int number = pageIndex + 1;
    // An index of -1 or out of range means no format, and numbers then print as plain integers.
    const DisplayFormat *format = item.len >= 0 && item.len < static_cast<int>(m_formats.size())
        ? &m_formats[static_cast<size_t>(item.len)]
        : nullptr;
    auto num
        = [&](int n) { return format ? format->formatNumber(n, m_settings) : QString::number(n); };
    // Until the document is marked complete, the count prints as the placeholder text from the
    // settings.
    const QString count = m_complete ? num(pageCount()) : m_settings.unknownPageCount;
    QString text;
    switch (static_cast<Variable>(item.ref)) {
    case Variable::PageNumber:
        text = num(number);
        break;
    case Variable::PageCount:
        text = count;
        break;
    case Variable::PageNumberDescription:
        text = m_settings.pageNumberText.arg(num(number));
        break;
    case Variable::PageSetDescription:
        text = m_settings.pageSetText.arg(num(number), count);
        break;
    default:
        break;
    }
    const QByteArray bytes = TextMetrics::toWinAnsi(text);
    if (x || width) {
        const Font &f = m_fonts[item.font];
        // Measured on the converted bytes, the ones returned for drawing. In a box at x 100 of
        // width 30, a text 12 wide starts at 118 when right-aligned and at 109 when centred; one
        // wider than the box starts left of it.
        const float w
            = static_cast<float>(TextMetrics::instance().width(m_faces[item.font], f.size, bytes));
        float left = item.x;
        if (item.align == HAlign::Right)
            left = item.x + item.w - w;
        else if (item.align == HAlign::Center)
            left = item.x + (item.w - w) / 2;
        if (x)
            *x = left;
        if (width)
            *width = w;
    }
    return bytes;
}

} // namespace r120::report
