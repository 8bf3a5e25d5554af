// How long the popover takes with N entries in the history: from the toggle
// to the popover's first frame painted, and from one typed character in its
// search field to the filtered list painted. Each figure is the median of
// several runs after one unmeasured opening. Prints one JSON line:
// {"entries": N, "open_ms": MILLISECONDS, "filter_ms": MILLISECONDS}.
// Run it on a display (scripts/with-display); it uses a history and settings
// of its own in a temporary folder.
//
//   scrivo-popover-bench N

#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "Capture/ScrivoTable.h"
#include "History/HistoryStore.h"
#include "MenuBar/HVStatusMenuController.h"
#include "MenuBar/StatusMenuHistorySection.h"
#include "MenuBar/StatusMenuView.h"
#include "Platform/Capabilities/Capabilities.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Notes when the popover's window has finished painting a frame: painting
// and flushing happen inside the handling of its expose and update events.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    QPointer<QWidget> watched;
    bool painted = false;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool result = QApplication::notify(receiver, event);
        if (watched && (type == QEvent::Expose || type == QEvent::UpdateRequest)
            && (receiver == watched.data() || receiver == watched->windowHandle())) {
            if (watched->windowHandle() && watched->windowHandle()->isExposed())
                painted = true;
        }
        return result;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Texts of the lengths a clipboard history holds: words, sentences, a paragraph.
QString entryText(int i)
{
    static const QStringList words{QStringLiteral("invoice"), QStringLiteral("meeting"), QStringLiteral("address"),
                                   QStringLiteral("résumé"),  QStringLiteral("deploy"),  QStringLiteral("Straße"),
                                   QStringLiteral("budget"),  QStringLiteral("notes"),   QStringLiteral("https://example.org/a?b=c")};
    QString text;
    const int length = 1 + (i * 7) % 40;
    for (int w = 0; w < length; ++w) {
        if (w)
            text += (w % 9 == 0) ? QStringLiteral("\n") : QStringLiteral(" ");
        text += words.at((i + w * 3) % words.size());
    }
    return text + QStringLiteral(" #") + QString::number(i);
}

bool waitForPaint(BenchApplication &app)
{
    QElapsedTimer limit;
    limit.start();
    while (!app.painted && limit.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return app.painted;
}

// One opening, from the toggle to the first frame painted; out of line, so
// that a profiler can collect it by name (bench/README.md).
[[gnu::noinline]] bool openPopover(HVStatusMenuController &controller, BenchApplication &app)
{
    controller.toggleStatusMenu();
    app.watched = controller.popoverWindow;
    return waitForPaint(app);
}

void settle(int milliseconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Until the application is no longer the active one, as when the user opens
// the popover from another program's window: a moment after the last window
// of ours hid, Qt gives the activation up. Waiting for that, not for a set
// time, keeps a slow run (under a profiler) measuring the same opening.
void settleInactive()
{
    settle(50);
    QElapsedTimer limit;
    limit.start();
    while (QGuiApplication::applicationState() == Qt::ApplicationActive && limit.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void typeKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// One character typed into the field, until the next frame is painted;
// out of line for a profiler, as openPopover.
[[gnu::noinline]] bool typeAndPaint(QWidget *field, QChar key, BenchApplication &app)
{
    typeKey(field, Qt::Key_A + (key.unicode() - 'a'), QString(key));
    return waitForPaint(app);
}

}

int main(int argc, char **argv)
{
    const int entries = argc == 2 ? std::atoi(argv[1]) : -1;
    if (entries < 0) {
        std::fprintf(stderr, "usage: scrivo-popover-bench N\n");
        return 2;
    }
    // A history and settings of its own, never the user's.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "scrivo-popover-bench: no temporary folder: %s\n", qPrintable(home.errorString()));
        return 1;
    }
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.filePath(QString::fromLatin1(variable)).toLocal8Bit());

    BenchApplication app(argc, argv);
    AppDelegate delegate(home.filePath(QStringLiteral("Dupelo.sqlite")));
    UserDefaults::standard().setInteger(AppSettings::Keys::copyHistoryCount, std::max(entries, 1));

    // N entries, every tenth a table, in one transaction.
    HistoryStore &store = delegate.persistentContainer();
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-entries);
    ScrivoTable table;
    table.rows = {{{QStringLiteral("Item")}, {QStringLiteral("Price")}, {QStringLiteral("Due")}},
                  {{QStringLiteral("Invoice 42")}, {QStringLiteral("9.50")}, {QStringLiteral("May")}}};
    for (int i = 0; i < entries; ++i) {
        SBMenuItem record;
        record.copiedDate = start.addSecs(i);
        if (i % 10 == 5) {
            record.title = table.historyTitle();
            record.tableData = table.encode();
        } else {
            record.title = entryText(i);
        }
        store.insert(record);
    }
    if (auto error = store.save()) {
        std::fprintf(stderr, "scrivo-popover-bench: could not store the entries: %s\n",
                     qPrintable(error->localizedDescription));
        return 1;
    }
    // What the installation can do is probed at start-up, long before the popover opens.
    Capabilities::current();

    HVStatusMenuController controller;
    controller.delegate = &delegate;
    controller.appStatusItem = new QSystemTrayIcon(&controller);

    constexpr int runs = 9;
    std::vector<double> openTimes;
    for (int run = 0; run <= runs; ++run) {
        app.painted = false;
        QElapsedTimer timer;
        timer.start();
        if (!openPopover(controller, app)) {
            std::fprintf(stderr, "scrivo-popover-bench: the popover was not painted\n");
            return 1;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // The first opening loads fonts and styles once; it is not counted.
        if (run > 0)
            openTimes.push_back(ms);
        if (run < runs) {
            controller.toggleStatusMenu();
            settleInactive();
        }
    }

    // One character typed into the search field of the open popover, then taken back.
    StatusMenuView *view = controller.statusMenuView();
    if (!view || !controller.isStatusMenuShown()) {
        std::fprintf(stderr, "scrivo-popover-bench: the popover closed by itself\n");
        return 1;
    }
    QLineEdit *field = view->historySection()->searchField();
    field->setFocus();
    settle(50);
    std::vector<double> filterTimes;
    const QString keys = QStringLiteral("eaoisnrtdu");
    for (int run = 0; run < runs; ++run) {
        const QChar key = keys.at(run % keys.size());
        app.painted = false;
        QElapsedTimer timer;
        timer.start();
        if (!typeAndPaint(field, key, app)) {
            std::fprintf(stderr, "scrivo-popover-bench: the filtered list was not painted\n");
            return 1;
        }
        filterTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        typeKey(field, Qt::Key_Backspace, QString());
        settle(30);
    }
    controller.closeStatusMenu();

    QJsonObject line{{QStringLiteral("entries"), entries},
                     {QStringLiteral("open_ms"), qRound(median(openTimes) * 100) / 100.0},
                     {QStringLiteral("filter_ms"), qRound(median(filterTimes) * 100) / 100.0}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}
