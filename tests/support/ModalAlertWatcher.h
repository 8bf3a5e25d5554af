#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// What an application-modal message box showed, and how to answer it.
struct ModalAlertAnswer {
    QString press; // a button's text, or "Escape"
    std::function<void()> whileShown;
    int shown = 0;
    QString text;
    QString informativeText;
    QStringList buttons;
};

// While it lives, records every application-modal message box that appears
// and answers it as told.
class ModalAlertWatcher
{
public:
    explicit ModalAlertWatcher(ModalAlertAnswer *answer);

private:
    QTimer m_timer;
};
