/*
 * Fills the About tab, positions its update button by hand and answers its two buttons. The
 * constructor builds the controls from the interface file and then adds the update button, which
 * the resize handler needs in place. The version and the support address are written later, when
 * the application shows the tab. Update checks go to the service given at construction, and
 * support queries leave as a mailto URL, with a message box when that cannot be opened.
 */
#include "DVAboutTabViewController.h"

#include "ui_DVAboutTabViewController.h"

#include "BuildConfig.h"
#include "Capture/DVUtliity.h"
#include "MenuBar/SoftwareUpdateService.h"
#include "Settings/FocusRing.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Left as they are in a query value; '&', '=', '+' and '#' would change its meaning.
const QByteArray kQueryValueSafe = QByteArrayLiteral("!$'()*,;:@/?");

// Percent-encodes the text's UTF-8 bytes, so "Support query" becomes "Support%20query". The result
// is pure ASCII, which is why fromLatin1() loses nothing.
QString encodedQueryValue(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kQueryValueSafe));
}

}

DVAboutTabViewController::DVAboutTabViewController(Edition edition, QWidget *parent)
    : DVAboutTabViewController(edition, SoftwareUpdateService::shared(), parent)
{
}

// The service is held by reference and has to outlive this view.
DVAboutTabViewController::DVAboutTabViewController(Edition edition, SoftwareUpdateService &updates, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::DVAboutTabViewController>())
    , m_updates(updates)
    , m_edition(edition)
    , m_supportMailID(QString::fromUtf8(BuildConfig::supportEmail))
{
    m_ui->setupUi(this);
    // Drawn as a link, the support button has no frame of its own to show the keyboard on.
    new FocusRing(m_ui->supportButton);
    connect(m_ui->supportButton, &QPushButton::clicked, this, &DVAboutTabViewController::supportButtonTapped);
    addCheckForUpdatesButton();
}

// Defined here, where the Ui class is complete, because the unique_ptr needs the full type to
// delete it.
DVAboutTabViewController::~DVAboutTabViewController() = default;

QLabel *DVAboutTabViewController::versionString() const { return m_ui->versionString; }
QPushButton *DVAboutTabViewController::supportButton() const { return m_ui->supportButton; }

void DVAboutTabViewController::addCheckForUpdatesButton()
{
    m_checkForUpdatesButton = new QPushButton(tr("Check for Updates"), this);
    m_checkForUpdatesButton->setObjectName(QStringLiteral("checkForUpdatesButton"));
    connect(m_checkForUpdatesButton, &QPushButton::clicked, this, &DVAboutTabViewController::checkForUpdates);
    // The store keeps the application up to date itself.
    m_checkForUpdatesButton->setHidden(m_edition == Edition::store);
    placeCheckForUpdatesButton();
}

// Keeps the button in the top trailing corner. With a tab 500 wide and a button 140 wide, x is 500
// - 20 - 140 = 340; in a right-to-left layout it is the margin itself, 20. The button is sized
// first because x depends on its width.
void DVAboutTabViewController::placeCheckForUpdatesButton()
{
    m_checkForUpdatesButton->resize(m_checkForUpdatesButton->sizeHint());
    const int x = layoutDirection() == Qt::RightToLeft
        ? checkForUpdatesTrailingMargin
        : width() - checkForUpdatesTrailingMargin - m_checkForUpdatesButton->width();
    m_checkForUpdatesButton->move(x, checkForUpdatesTopMargin);
    m_checkForUpdatesButton->raise();
}

void DVAboutTabViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCheckForUpdatesButton();
}

void DVAboutTabViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and leave the texts as they are.
    if (!event->spontaneous())
        showVersionAndSupportAddress();
}

void DVAboutTabViewController::showVersionAndSupportAddress()
{
    QPushButton *support = m_ui->supportButton;
    support->setText(m_supportMailID);
    QPalette palette = support->palette();
    // Only ButtonText changes and Link stays as it was, so repeating this at each show gives the
    // same colour.
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    support->setPalette(palette);
    m_ui->versionString->setText(QStringLiteral("Version ") + DVUtliity::appVersion().value_or(QStringLiteral("1.0.1")));
}

void DVAboutTabViewController::checkForUpdates()
{
    // Starts the updater when nothing has yet, with automatic checks as stored; it is kept for later checks.
    m_updates.start();
    // Asked for only after start(), which may create it; while it is null the click has no effect.
    if (UpdaterController *updater = m_updates.updaterController())
        updater->checkForUpdates(this);
}

// Only the subject and body are encoded; the address goes in as given. Strict parsing yields an
// invalid URL instead of repairing bad characters, and supportButtonTapped() then stops without a
// message.
QUrl DVAboutTabViewController::supportMailURL(const QString &address)
{
    const QString text = QStringLiteral("mailto:") + address + QStringLiteral("?subject=")
        + encodedQueryValue(QStringLiteral("Support query")) + QStringLiteral("&body=")
        + encodedQueryValue(QStringLiteral("Hello, I would like need assistance..."));
    return QUrl(text, QUrl::StrictMode);
}

void DVAboutTabViewController::supportButtonTapped()
{
    const QUrl url = supportMailURL(m_supportMailID);
    if (!url.isValid())
        return;
    if (QDesktopServices::openUrl(url))
        return;
    // Without a mail program the address is still of use.
    if (m_mailError)
        m_mailError->close();
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Contact Support"),
                                tr("Scrivo could not open a mail program."), QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("supportMailError"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(tr("Write to %1 from the mail program you use; the address can be selected here.")
                                .arg(m_supportMailID));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself on closing and the QPointer then turns null, so the next failure does
    // not call close() on a dead box.
    m_mailError = box;
    box->open();
}
