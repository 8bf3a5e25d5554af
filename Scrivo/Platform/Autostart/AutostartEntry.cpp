/*
 * Switches launch at login on and off by writing or removing a desktop entry in the user's
 * autostart folder. Nothing is cached: status() reads the file at each call and judges it much as
 * the session would, so changes made elsewhere are seen. registerEntry() builds the entry from the
 * installed desktop entry, if there is one, and puts the keys that matter for starting over it.
 * Both changing methods return an error to show, or nothing on success.
 */
#include "AutostartEntry.h"

#include "Platform/Install/InstallLayout.h"
#include "Platform/Logging/LogCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <glib.h>

#include <memory>

const QString AutostartEntry::errorDomain = QStringLiteral("com.halvern.scrivo.AutostartEntry");

namespace {

const char *const kGroup = "Desktop Entry";

struct KeyFileDeleter {
    void operator()(GKeyFile *file) const { g_key_file_unref(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Takes over the error: the text is copied before the error is freed, and the caller must not use
// it again. Null gives an empty text.
QString takeMessage(GError *error)
{
    if (!error)
        return {};
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

// Keeps an absent key apart from an empty one. The value from GLib is a copy that has to be freed
// here.
std::optional<QString> stringValue(GKeyFile *file, const char *key)
{
    gchar *value = g_key_file_get_string(file, kGroup, key, nullptr);
    if (!value)
        return std::nullopt;
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// A boolean key the way the session reads it: absent or not a boolean gives the fallback.
bool booleanValue(GKeyFile *file, const char *key, bool fallback)
{
    // GLib returns FALSE both for a real false and for a failure, so only the error tells them
    // apart. Without it an absent key with fallback true would read as false.
    GError *error = nullptr;
    const gboolean value = g_key_file_get_boolean(file, kGroup, key, &error);
    if (error) {
        g_error_free(error);
        return fallback;
    }
    return value;
}

bool isRunnable(const QString &program)
{
    if (program.isEmpty())
        return false;
    // A bare name such as "scrivo" is looked up in PATH; anything with a slash is checked as a
    // file.
    if (!program.contains(QLatin1Char('/')))
        return !QStandardPaths::findExecutable(program).isEmpty();
    const QFileInfo info(program);
    // Folders usually carry the executable bit too, hence the test for a file.
    return info.isFile() && info.isExecutable();
}

// The program an Exec line starts: its first argument, unquoted.
std::optional<QString> execProgram(const QString &exec)
{
    gchar **argv = nullptr;
    // Fails for an empty line and for unbalanced quotes, so after success there is at least one
    // argument and argv[0] can be read.
    if (!g_shell_parse_argv(exec.toUtf8().constData(), nullptr, &argv, nullptr))
        return std::nullopt;
    const QString program = QString::fromUtf8(argv[0]);
    g_strfreev(argv);
    // "%%" is a literal percent sign; the program itself takes no other field code.
    return QString(program).replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString translate(const char *text)
{
    return QCoreApplication::translate("AutostartEntry", text);
}

}

AutostartEntry::AutostartEntry(QString filePath, QString program, QString applicationEntry)
    : m_filePath(std::move(filePath))
    , m_program(std::move(program))
    , m_applicationEntry(std::move(applicationEntry))
{
}

AutostartEntry AutostartEntry::mainApplication()
{
    // Uses the path of the running executable, so the entry starts this very copy and not another
    // one found in PATH.
    return AutostartEntry(defaultFilePath(), QCoreApplication::applicationFilePath(),
                          InstallLayout::running().installedDesktopEntry());
}

QString AutostartEntry::defaultFilePath()
{
    // Usually ~/.config/autostart, the per-user folder that desktop sessions read at login.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/com.halvern.scrivo.desktop");
}

AutostartEntry::Status AutostartEntry::status() const
{
    if (!QFileInfo::exists(m_filePath))
        return Status::notRegistered;

    KeyFile file(g_key_file_new());
    GError *error = nullptr;
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(m_filePath).constData(), G_KEY_FILE_NONE, &error)) {
        // The session cannot read it either, so nothing starts at login.
        qCWarning(lcApp, "The autostart entry %s cannot be read (%s); launch at login is off until it is written again.",
                  qPrintable(m_filePath), qPrintable(takeMessage(error)));
        return Status::notRegistered;
    }
    // The file may exist and still be switched off: Hidden=true means "treat as deleted", and the
    // GNOME key is its own off switch. With neither key present the entry counts as on.
    if (booleanValue(file.get(), "Hidden", false) || !booleanValue(file.get(), "X-GNOME-Autostart-enabled", true))
        return Status::notRegistered;

    // The session skips an entry whose program is not there.
    if (const auto tryExec = stringValue(file.get(), "TryExec"); tryExec && !tryExec->isEmpty() && !isRunnable(*tryExec))
        return Status::notFound;
    // Exec is required: when it is absent, cannot be parsed or names a program that cannot be run,
    // the entry is there but would start nothing, which is notFound and not notRegistered.
    const auto exec = stringValue(file.get(), "Exec");
    const auto program = exec ? execProgram(*exec) : std::nullopt;
    if (!program || !isRunnable(*program))
        return Status::notFound;
    return Status::enabled;
}

// Writes one argument by the quoting rules of Exec lines. "/opt/My App/100%" holds a space, so it
// is quoted, and its percent sign is doubled: "/opt/My App/100%%" with the quotes in the file.
// execProgram() undoes both steps.
QString AutostartEntry::execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    static const QString escapedInQuotes = QStringLiteral("\"`$\\");
    // An empty argument needs quotes as well, or it would vanish from the line.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);

    QString out;
    for (const QChar c : argument) {
        // Inside quotes these four characters keep a special meaning and need a backslash. The key
        // file adds its own escaping of backslashes when the value is stored and removes it on
        // reading.
        if (quote && escapedInQuotes.contains(c))
            out += QLatin1Char('\\');
        out += c;
        // Percent signs start field codes; a literal one is doubled, quoted or not.
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
    }
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

std::optional<ScrivoError> AutostartEntry::registerEntry() const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // Also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        return ScrivoError{errorDomain, folderNotCreated,
                           translate("Scrivo could not create the folder %1 for its autostart entry. Make sure "
                                     "nothing else is in the way of that folder and that you may write there, then "
                                     "try again.")
                               .arg(folder)};
    }

    // An autostart file that already exists is not read, so an off switch set in it does not carry
    // over into the new one.
    KeyFile file(g_key_file_new());
    if (!m_applicationEntry.isEmpty()) {
        GError *error = nullptr;
        // Translations are kept so that localized names and comments of the installed entry are
        // copied too.
        if (!g_key_file_load_from_file(file.get(), QFile::encodeName(m_applicationEntry).constData(),
                                       G_KEY_FILE_KEEP_TRANSLATIONS, &error)) {
            // Launch at login works without it; only the entry's name and icon are plainer.
            qCWarning(lcApp, "The desktop entry %s cannot be read (%s); the autostart entry names the program only.",
                      qPrintable(m_applicationEntry), qPrintable(takeMessage(error)));
            // A failed load may have filled part of the key file, so the entry starts again from
            // an empty one.
            file.reset(g_key_file_new());
        }
    }
    const auto setString = [&](const char *key, const QString &value) {
        g_key_file_set_string(file.get(), kGroup, key, value.toUtf8().constData());
    };
    setString("Type", QStringLiteral("Application"));
    if (!stringValue(file.get(), "Name"))
        setString("Name", QStringLiteral("Scrivo"));
    // The installed entry starts "scrivo" from PATH; this one starts exactly the program that asked.
    setString("Exec", execArgument(m_program));
    // TryExec is a plain path without quoting or field codes, so the program goes in as it is,
    // unlike in Exec.
    setString("TryExec", m_program);
    g_key_file_set_boolean(file.get(), kGroup, "Terminal", FALSE);
    gsize length = 0;
    gchar *data = g_key_file_to_data(file.get(), &length, nullptr);
    // Copies the data by its length, so the GLib buffer can be freed right away.
    const QByteArray bytes(data, qsizetype(length));
    g_free(data);

    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failure at
    // any of the three steps leaves an earlier entry intact.
    QSaveFile out(m_filePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        return ScrivoError{errorDomain, writeFailed,
                           translate("Scrivo could not write its autostart entry %1 (%2). Make sure you may write "
                                     "to that folder, then try again.")
                               .arg(m_filePath, out.errorString())};
    }
    return std::nullopt;
}

std::optional<ScrivoError> AutostartEntry::unregisterEntry() const
{
    QFile file(m_filePath);
    // An entry that is already gone counts as success, so switching off twice gives no error.
    if (!file.exists() || file.remove())
        return std::nullopt;
    return ScrivoError{errorDomain, removeFailed,
                       translate("Scrivo could not remove its autostart entry %1 (%2). Remove the file yourself, "
                                 "or turn Scrivo off in Startup Applications.")
                           .arg(m_filePath, file.errorString())};
}
