#include "StatusMenuEmptyHistoryView.h"

#include "MenuBar/StatusMenuView.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <algorithm>

StatusMenuEmptyHistoryView::StatusMenuEmptyHistoryView(QWidget *parent)
    : EmptyCopiedTextView(parent)
{
    setMinimumHeight(minimumHeight);
    const QColor secondary = StatusMenuView::secondaryLabelColor(this);
    if (auto *symbolView = contentView()->findChild<QLabel *>(QStringLiteral("symbolView"))) {
        // The symbol in the secondary colour, at the size of 13-point text.
        QPixmap tinted = symbolView->pixmap();
        if (!tinted.isNull()) {
            QPainter painter(&tinted);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(tinted.rect(), secondary);
        }
        symbolView->setPixmap(tinted);
        symbolView->setFixedSize(14, 14);
    }
    if (auto *message = contentView()->findChild<QLabel *>(QStringLiteral("messageLabel"))) {
        message->setFont(StatusMenuView::systemFont(12));
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, secondary);
        message->setPalette(palette);
        message->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        message->setFixedWidth(messageWidth);
        // At most two lines. Its width is fixed, so its height is measured
        // once here, not by every layout above it at every opening.
        const int twoLines = 2 * QFontMetrics(message->font()).lineSpacing();
        message->setFixedHeight(std::min(message->heightForWidth(messageWidth), twoLines));
        QSizePolicy policy = message->sizePolicy();
        policy.setHeightForWidth(false);
        message->setSizePolicy(policy);
    }
    if (auto *layout = qobject_cast<QBoxLayout *>(contentView()->layout()))
        layout->addStretch(1);
}
