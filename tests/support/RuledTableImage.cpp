/*
 * Draws rows of strings as a ruled table: the text is measured first, the widest cell of each
 * column sets the x positions of the rules, and then text and frame are painted cell by cell.
 */
#include "RuledTableImage.h"

#include <QFontMetrics>
#include <QPainter>

namespace RuledTableImage {

QImage draw(const QList<QStringList> &rows)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const int padding = 8;
    const int margin = 20;
    qsizetype columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, row.size());
    QList<int> widths(columns, 0);
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(row[c]));
    }
    // Holds one entry more than there are columns; column c lies between xs[c] and xs[c + 1].
    // Widths 30 and 50 give 20, 66 and 132.
    QList<int> xs{margin};
    for (int w : widths)
        xs.append(xs.last() + w + 2 * padding);
    const int rowHeight = metrics.height() + 12;

    QImage image(xs.last() + margin, margin * 2 + int(rows.size()) * rowHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Runs over the full column count: value(c) is empty past the end of a short row, whose
        // remaining cells are ruled all the same.
        for (qsizetype c = 0; c < columns; ++c) {
            const QRect cell(QPoint(xs[c], margin + int(r) * rowHeight), QPoint(xs[c + 1], margin + int(r + 1) * rowHeight));
            painter.setPen(QColor(0x20, 0x20, 0x20));
            painter.drawText(cell.adjusted(padding, 0, -padding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             rows[r].value(c));
            painter.setPen(QColor(0xb0, 0xb0, 0xb0));
            painter.drawRect(cell);
        }
    }
    return image;
}

}
