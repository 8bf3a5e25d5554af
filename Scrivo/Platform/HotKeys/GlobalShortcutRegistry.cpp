/*
 * Ties shortcut names to stored key combinations, to handlers and to X11 grabs. use() creates the
 * in-memory entry for a name, while the shortcut itself is read from the settings each time it is
 * needed. A new shortcut or handler, a destroyed context, renewed grabs and a change of suspension
 * all end in syncGrabs(), which works out the wanted set, passes it to the grabber and refreshes
 * the statuses. A key press comes back through dispatch(), which queues the handlers of the names
 * under that shortcut. Nothing here is locked, so calls belong on the main thread.
 */
#include "GlobalShortcutRegistry.h"

#include "X11HotKeyGrabber.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Logging/LogCategories.h"

#include <QMetaObject>

GlobalShortcutRegistry::GlobalShortcutRegistry(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

GlobalShortcutRegistry::~GlobalShortcutRegistry() = default;

GlobalShortcutRegistry &GlobalShortcutRegistry::shared()
{
    // Never destroyed: the X server drops the grabs when the process ends.
    static GlobalShortcutRegistry *const registry = new GlobalShortcutRegistry(UserDefaults::standard());
    return *registry;
}

GlobalShortcutRegistry::Entry &GlobalShortcutRegistry::use(const HotKeyName &name)
{
    Q_ASSERT(MainQueue::isMainThread());
    // A name already known skips the default below, so a setting removed later in the run does not
    // get it back here.
    auto it = m_entries.find(name.rawValue());
    if (it != m_entries.end())
        return it.value();

    // First use in this process: a missing entry receives the default, and
    // from then on the entry decides.
    const QString key = defaultsKey(name.rawValue());
    if (name.defaultShortcut() && !m_defaults.contains(key))
        m_defaults.setString(key, name.defaultShortcut()->storedString());
    Entry entry;
    entry.defaultShortcut = name.defaultShortcut();
    return m_entries.insert(name.rawValue(), entry).value();
}

// A string that parses gives the shortcut. False or no value gives nothing, silently; an
// unparsable string, true or a number gives nothing and a warning.
std::optional<KeyboardShortcut> GlobalShortcutRegistry::storedShortcut(const QString &rawValue)
{
    const QString key = defaultsKey(rawValue);
    const UserDefaults::Value value = m_defaults.value(key);
    QString problem;
    if (const QString *stored = std::get_if<QString>(&value)) {
        if (std::optional<KeyboardShortcut> shortcut = KeyboardShortcut::fromStoredString(*stored, &problem))
            return shortcut;
    } else if (const bool *flag = std::get_if<bool>(&value); flag && !*flag) {
        return std::nullopt; // removed by the user
    } else if (std::holds_alternative<std::monostate>(value)) {
        return std::nullopt;
    } else {
        problem = QStringLiteral("it is neither a shortcut nor false");
    }

    Entry &entry = m_entries[rawValue];
    // This runs on every sync and status refresh, so without the flag the same warning would be
    // logged again and again.
    if (!entry.warnedUnreadable) {
        entry.warnedUnreadable = true;
        qCWarning(lcHotKeys, "The stored shortcut \"%s\" cannot be read (%s); it is left as it is and the shortcut is "
                             "off until a new one is recorded in Settings > Shortcuts.",
                  qPrintable(key), qPrintable(problem));
    }
    return std::nullopt;
}

std::optional<KeyboardShortcut> GlobalShortcutRegistry::shortcut(const HotKeyName &name)
{
    // Comes first, so that a default is in the settings before they are read.
    use(name);
    return storedShortcut(name.rawValue());
}

bool GlobalShortcutRegistry::setShortcut(const std::optional<KeyboardShortcut> &shortcut, const HotKeyName &name)
{
    Entry &entry = use(name);
    const QString key = defaultsKey(name.rawValue());
    bool saved;
    if (shortcut)
        saved = m_defaults.setString(key, shortcut->storedString());
    else if (entry.defaultShortcut)
        saved = m_defaults.setBool(key, false); // keeps the default from coming back
    else
        saved = m_defaults.remove(key);
    // Lets a later unreadable value under this name be warned about afresh.
    entry.warnedUnreadable = false;
    emit shortcutChanged(name.rawValue());
    // Runs even when saving failed: the settings keep the new value in memory, and
    // storedShortcut() reads it from there.
    syncGrabs();
    return saved;
}

void GlobalShortcutRegistry::onKeyDown(const HotKeyName &name, QObject *context, std::function<void()> action)
{
    if (!context || !action) {
        qCWarning(lcHotKeys, "A key-down handler for \"%s\" without %s was ignored.", qPrintable(name.rawValue()),
                  context ? "an action" : "a context");
        return;
    }
    Q_ASSERT(context->thread() == thread()); // handlers run on the main thread
    Entry &entry = use(name);
    entry.handlers.append(Handler{context, std::move(action)});
    // One connection per context, however many handlers it adds. dropHandlersOf() takes it out of
    // the set again, so a new object at the same address is watched too.
    if (!m_watchedContexts.contains(context)) {
        m_watchedContexts.insert(context);
        connect(context, &QObject::destroyed, this, [this](QObject *gone) { dropHandlersOf(gone); });
    }
    // The grabber is made only once there is a handler to serve, and before the sync, so that the
    // new shortcut reaches it at once.
    ensureGrabber();
    syncGrabs();
}

void GlobalShortcutRegistry::dropHandlersOf(QObject *context)
{
    m_watchedContexts.remove(context);
    for (Entry &entry : m_entries) {
        // A null context goes as well, since the tracked pointer may already be cleared when
        // destroyed() arrives. The sync below then releases shortcuts left without handlers.
        entry.handlers.removeIf([context](const Handler &handler) {
            return handler.context.isNull() || handler.context.data() == context;
        });
    }
    syncGrabs();
}

void GlobalShortcutRegistry::ensureGrabber()
{
    if (m_grabberTried)
        return;
    // Set before the attempt, so creation is tried once per registry. After a failure the reason
    // is kept for statusMessage().
    m_grabberTried = true;
    m_grabber = X11HotKeyGrabber::create(&m_unavailableReason);
    if (!m_grabber) {
        qCWarning(lcHotKeys, "Global shortcuts are not available: %s.", qPrintable(m_unavailableReason));
        return;
    }
    // Carries over a suspension that began before the grabber existed.
    m_grabber->setSuspended(isSuspended());
    connect(m_grabber.get(), &X11HotKeyGrabber::activated, this, &GlobalShortcutRegistry::dispatch);
    // Syncs before passing the signal on, so its listeners find refreshed statuses.
    connect(m_grabber.get(), &X11HotKeyGrabber::grabsRenewed, this, [this] {
        syncGrabs();
        emit registrationsRenewed();
    });
}

void GlobalShortcutRegistry::syncGrabs()
{
    // Grab what the listening names ask for, and release the rest.
    m_namesByShortcut.clear();
    QSet<KeyboardShortcut> wanted;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // A name without handlers must not take its keys away from other applications.
        if (it.value().handlers.isEmpty())
            continue;
        const std::optional<KeyboardShortcut> shortcut = storedShortcut(it.key());
        // Two names may ask for the same combination: it enters the wanted set once, and both
        // names are listed under it, so dispatch() serves both. The normalized form is the key in
        // both places.
        if (shortcut && shortcut->isSupported()) {
            wanted.insert(shortcut->normalized());
            m_namesByShortcut[shortcut->normalized()].append(it.key());
        }
    }
    if (m_grabber)
        m_grabber->setWanted(wanted);
    // Must follow setWanted(), because the statuses are derived from the grabber's outcomes.
    refreshStatuses();
}

// The first test that applies decides: a name with neither shortcut nor handler reads NoShortcut,
// and an unsupported shortcut is reported as such even when there is no grabber.
GlobalShortcutRegistry::Status GlobalShortcutRegistry::currentStatus(const QString &rawValue)
{
    const Entry &entry = m_entries[rawValue];
    const std::optional<KeyboardShortcut> shortcut = storedShortcut(rawValue);
    if (!shortcut)
        return Status::NoShortcut;
    if (entry.handlers.isEmpty())
        return Status::NotListening;
    if (!shortcut->isSupported())
        return Status::Unsupported;
    if (!m_grabber)
        return Status::Unavailable;
    // Without a default label the compiler can warn about an outcome not handled here.
    switch (m_grabber->outcome(shortcut->normalized())) {
    case X11HotKeyGrabber::Outcome::Grabbed:
        return Status::Active;
    case X11HotKeyGrabber::Outcome::UnsupportedKey:
        return Status::Unsupported;
    case X11HotKeyGrabber::Outcome::Suspended:
        return Status::Suspended;
    case X11HotKeyGrabber::Outcome::Refused:
        break;
    }
    return Status::Refused;
}

void GlobalShortcutRegistry::refreshStatuses()
{
    // A copy of the keys, because a statusChanged() listener may call back and add entries while
    // this loop runs.
    const QStringList names = m_entries.keys();
    for (const QString &name : names) {
        const Status status = currentStatus(name);
        Entry &entry = m_entries[name];
        if (status == entry.status)
            continue;
        // Stored before the signal, so a listener that calls status() finds this name unchanged
        // and does not set off the signal again. It also limits the warnings to one per change.
        entry.status = status;
        if (status == Status::Refused || status == Status::Unsupported) {
            // The optional holds a value here: currentStatus() gives these two statuses only after
            // finding a readable shortcut.
            const QString text = storedShortcut(name)->displayText();
            if (status == Status::Refused)
                qCWarning(lcHotKeys, "The shortcut %s for \"%s\" could not be registered: another application "
                                     "already uses it. Choose another one in Settings > Shortcuts.",
                          qPrintable(text), qPrintable(name));
            else
                qCWarning(lcHotKeys, "The shortcut %s for \"%s\" cannot be registered: its key has no place on "
                                     "this keyboard. Choose another one in Settings > Shortcuts.",
                          qPrintable(text), qPrintable(name));
        }
        emit statusChanged(name);
    }
}

void GlobalShortcutRegistry::dispatch(const KeyboardShortcut &shortcut)
{
    // The shortcut must arrive in the normalized form used as key by syncGrabs(); any other finds
    // no names and runs nothing.
    const QStringList names = m_namesByShortcut.value(shortcut);
    for (const QString &name : names) {
        const auto entry = m_entries.constFind(name);
        if (entry == m_entries.constEnd())
            continue;
        // With the context as receiver, Qt drops a queued action whose context is destroyed before
        // its turn.
        for (const Handler &handler : entry->handlers) {
            // Queued, so that actions run outside the event filter.
            if (QObject *context = handler.context.data())
                QMetaObject::invokeMethod(context, handler.action, Qt::QueuedConnection);
        }
    }
}

GlobalShortcutRegistry::Status GlobalShortcutRegistry::status(const HotKeyName &name)
{
    use(name);
    // Refreshes all names, so statusChanged() may go out for others too.
    refreshStatuses();
    return m_entries.value(name.rawValue()).status;
}

QString GlobalShortcutRegistry::statusMessage(const HotKeyName &name)
{
    const Status current = status(name);
    const std::optional<KeyboardShortcut> shortcut = storedShortcut(name.rawValue());
    const QString text = shortcut ? shortcut->displayText() : QString();
    switch (current) {
    case Status::Refused:
        return tr("%1 is already used by another application. Choose another shortcut.").arg(text);
    case Status::Unsupported:
        return tr("%1 cannot be used as a global shortcut on this keyboard. Choose another shortcut.").arg(text);
    case Status::Unavailable:
        return tr("Global shortcuts are not available: %1.").arg(m_unavailableReason);
    // An empty message means nothing to report. An unreadable stored shortcut also lands here, as
    // NoShortcut.
    case Status::NoShortcut:
    case Status::NotListening:
    case Status::Active:
    case Status::Suspended:
        break;
    }
    return {};
}

void GlobalShortcutRegistry::suspend()
{
    Q_ASSERT(MainQueue::isMainThread());
    // Calls nest: after two suspend() calls the first resume() only lowers the count to 1, and the
    // second gives the keys back.
    if (++m_suspendCount == 1) {
        if (m_grabber)
            m_grabber->setSuspended(true);
        syncGrabs();
    }
}

void GlobalShortcutRegistry::resume()
{
    Q_ASSERT(MainQueue::isMainThread());
    // Going below zero would make the next suspend() arrive at 0 instead of 1 and suspend nothing.
    if (m_suspendCount == 0) {
        qCWarning(lcHotKeys, "Global shortcuts were resumed without being suspended.");
        return;
    }
    if (--m_suspendCount == 0) {
        if (m_grabber)
            m_grabber->setSuspended(false);
        // Moves the statuses on from Suspended to what the grabber now reports.
        syncGrabs();
    }
}
