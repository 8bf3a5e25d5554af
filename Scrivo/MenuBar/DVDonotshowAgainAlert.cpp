#include "DVDonotshowAgainAlert.h"

#include "Platform/Dispatch/MainQueue.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void DVDonotshowAgainAlert::showClearHistoryConfirmation(std::function<void()> onConfirm)
{
    present(&DVDonotshowAgainAlert::makeClearHistoryAlert, std::move(onConfirm));
}

QMessageBox *DVDonotshowAgainAlert::makeClearHistoryAlert()
{
    auto *alert = new QMessageBox;
    alert->setIcon(QMessageBox::Warning);
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowTitle(QStringLiteral("Scrivo"));
    alert->setText(QCoreApplication::translate("DVDonotshowAgainAlert", "Are you sure want to clear text capture history?"));
    alert->setInformativeText(QCoreApplication::translate("DVDonotshowAgainAlert", "You can't revert this action!"));
    QPushButton *clear = alert->addButton(QCoreApplication::translate("DVDonotshowAgainAlert", "Clear"), QMessageBox::AcceptRole);
    QPushButton *cancel = alert->addButton(QCoreApplication::translate("DVDonotshowAgainAlert", "Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(clear);
    alert->setEscapeButton(cancel);
    return alert;
}

void DVDonotshowAgainAlert::present(const std::function<QMessageBox *()> &alertBuilder, std::function<void()> onConfirm)
{
    std::shared_ptr<QMessageBox> alert(alertBuilder());
    if (!alert)
        return;
    // The caller (a shortcut or a popover command) returns before the modal loop starts.
    MainQueue::async([alert, onConfirm = std::move(onConfirm)] {
        // Application-modal: the question may come from a shortcut, with no window of ours open.
        alert->setWindowModality(Qt::ApplicationModal);
        alert->exec();
        // The first button, the one that agrees; Escape and closing the window answer "Cancel".
        QAbstractButton *answer = alert->clickedButton();
        if (answer && alert->buttonRole(answer) == QMessageBox::AcceptRole && onConfirm)
            onConfirm();
    });
}
