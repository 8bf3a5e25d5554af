/*
 * Polls for the active modal message box from a timer, which still fires inside the box's own
 * event loop while the test's call is blocked there. The answer is written through the caller's
 * pointer, so it must outlive the watcher.
 */
#include "ModalAlertWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

ModalAlertWatcher::ModalAlertWatcher(ModalAlertAnswer *answer)
{
    QObject::connect(&m_timer, &QTimer::timeout, [answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->property("seen").toBool())
            return;
        // The mark stays on the box, so later ticks do not record it again while it remains open.
        box->setProperty("seen", true);
        ++answer->shown;
        answer->text = box->text();
        answer->informativeText = box->informativeText();
        for (QAbstractButton *button : box->buttons())
            answer->buttons.append(button->text());
        if (answer->whileShown)
            answer->whileShown();
        if (answer->press == QLatin1String("Escape")) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton *button : box->buttons())
            if (button->text() == answer->press)
                button->click();
    });
    m_timer.start(20);
}
