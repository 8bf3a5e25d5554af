#pragma once

#include <QList>
#include <QObject>

#include <csignal>
#include <initializer_list>

class QSocketNotifier;

// Turns POSIX signals into a Qt signal on the main thread. The handler only
// writes the signal's number into a pipe (all a handler may safely do); the
// event loop reads it from there. One instance at a time; the previous
// handlers come back when it is destroyed.
class SignalPipe : public QObject
{
    Q_OBJECT

public:
    explicit SignalPipe(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~SignalPipe() override;

    // False when the pipe or a handler could not be set up; the signals then keep their default action.
    bool isActive() const { return m_active; }

signals:
    void received(int signalNumber);

private:
    void drain();

    int m_readFd = -1;
    int m_writeFd = -1;
    bool m_active = false;
    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_signalNumbers;
    QList<struct sigaction> m_previous;
};
