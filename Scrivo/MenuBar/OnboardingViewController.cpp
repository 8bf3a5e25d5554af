/*
 * Leads the user through a stack of onboarding pages, then closes the window, opens the status
 * menu and stores that onboarding was shown. The constructor and the Back and Next buttons go
 * through showPage(), which updates the texts, page dots, buttons and focus together. A shortcut
 * changed in the registry refreshes the texts alone, without a change of page. When the widget is
 * shown inside another window, it also sets that window's buttons and title.
 */
#include "OnboardingViewController.h"

#include "ui_OnboardingViewController.h"

#include "AppDelegate.h"
#include "Capture/AppSettings.h"
#include "MenuBar/HVStatusMenuController.h"
#include "MenuBar/ShortcutName.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/HotKeys/GlobalShortcutRegistry.h"
#include "Platform/Logging/LogCategories.h"

#include <QShowEvent>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QWindow>

#include <algorithm>

// Resources built into a static library are registered by hand, outside any namespace.
static void registerOnboardingImages()
{
    // The initializer of a local static runs once, however many onboarding widgets are made.
    static const bool registered = [] {
        Q_INIT_RESOURCE(StatusItemImages);
        return true;
    }();
    Q_UNUSED(registered);
}

OnboardingViewController::OnboardingViewController(QWidget *parent)
    : OnboardingViewController(GlobalShortcutRegistry::shared(), parent)
{
}

OnboardingViewController::OnboardingViewController(GlobalShortcutRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::OnboardingViewController>())
    , m_registry(registry)
{
    // Comes before setupUi(), so that the images are registered by the time the form's widgets are
    // created.
    registerOnboardingImages();
    m_ui->setupUi(this);
    yoursScrivo = m_ui->yoursScrivo;
    // Gives screen readers a name for the image, which has no text of its own to read out.
    yoursScrivo->setAccessibleName(QStringLiteral("Scrivo"));

    // Enter takes the next step, as in a dialog.
    m_ui->nextButton->setAutoDefault(true);
    m_ui->finishButton->setAutoDefault(true);
    // The page dots stay centred when Next goes on the last page.
    QSizePolicy keepsRoom = m_ui->nextButton->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    m_ui->nextButton->setSizePolicy(keepsRoom);
    // Both buttons may ask for a page outside the range; showPage() limits the index.
    connect(m_ui->backButton, &QPushButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(m_ui->nextButton, &QPushButton::clicked, this, [this] { showPage(currentPage() + 1); });
    // Shortcuts changed while the pages are open show at once.
    connect(&m_registry, &GlobalShortcutRegistry::shortcutChanged, this, [this] {
        showShortcuts();
        showHistoryPlace();
    });
    showPage(0);
}

OnboardingViewController::~OnboardingViewController() = default;

QStackedWidget *OnboardingViewController::pageController() const { return m_ui->pageController; }
QPushButton *OnboardingViewController::backButton() const { return m_ui->backButton; }
QPushButton *OnboardingViewController::nextButton() const { return m_ui->nextButton; }
QPushButton *OnboardingViewController::finishButton() const { return m_ui->finishButton; }

int OnboardingViewController::currentPage() const
{
    return m_ui->pageController->currentIndex();
}

void OnboardingViewController::showPage(int index)
{
    const int count = m_ui->pageController->count();
    // With three pages, index 3 becomes 2 and index -1 becomes 0. The form must hold at least one
    // page, because std::clamp requires an upper bound that is not below the lower one.
    index = std::clamp(index, 0, count - 1);
    // Read when the page comes up: by then the stored shortcuts have settled.
    showShortcuts();
    showHistoryPlace();
    m_ui->pageController->setCurrentIndex(index);
    // Back stays visible but disabled on the first page, while Next disappears on the last.
    m_ui->backButton->setEnabled(index > 0);
    const bool last = index == count - 1;
    m_ui->nextButton->setVisible(!last);
    // One circle for each page, the current one filled: the second of three pages gives "○ ● ○".
    QStringList dots;
    for (int i = 0; i < count; ++i)
        dots << (i == index ? QStringLiteral("●") : QStringLiteral("○"));
    m_ui->pageIndicator->setText(dots.join(QLatin1Char(' ')));
    // Screen readers announce "Page 2 of 3" in place of the circles. The index counts from 0,
    // hence the added 1.
    m_ui->pageIndicator->setAccessibleName(tr("Page %1 of %2").arg(index + 1).arg(count));
    // The keyboard goes on to the next step; the last page's is its button.
    (last ? m_ui->finishButton : m_ui->nextButton)->setFocus(Qt::OtherFocusReason);
}

QString OnboardingViewController::shortcutText(const HotKeyName &name) const
{
    // Asks the registry on each call and keeps no copy, so a removed shortcut turns into "none
    // set" at the next refresh.
    const std::optional<KeyboardShortcut> shortcut = m_registry.shortcut(name);
    return shortcut ? shortcut->displayText() : tr("none set");
}

void OnboardingViewController::showShortcuts()
{
    m_ui->captureTextShortcut->setText(shortcutText(ShortcutName::captureSC()));
    m_ui->captureTableShortcut->setText(shortcutText(ShortcutName::captureTableSC()));
    m_ui->captureAndTranslateShortcut->setText(shortcutText(ShortcutName::captureAndTranslateSC()));
}

void OnboardingViewController::showHistoryPlace()
{
    // The tray and the shortcut are independent, which gives four texts. The tray is queried on
    // each call, so one that appears while the pages are open is mentioned at the next page
    // change.
    const std::optional<KeyboardShortcut> open = m_registry.shortcut(ShortcutName::OpenScrivo());
    QString text;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        text = tr("Scrivo lives in the system tray, the row of small icons on your panel. Click its icon to search "
                  "your history, copy an entry again or start a capture.");
        if (open)
            text += QLatin1Char(' ') + tr("Pressing %1 opens it too.").arg(open->displayText());
    } else if (open) {
        text = tr("This desktop shows no tray icons, so Scrivo has no icon here. Press %1 to open Scrivo: your "
                  "history, its search and the capture commands.")
                   .arg(open->displayText());
    } else {
        text = tr("This desktop shows no tray icons, so Scrivo has no icon here. Start Scrivo again from your "
                  "applications to open it: your history, its search and the capture commands.");
    }
    m_ui->historyText->setText(text);
}

void OnboardingViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Only a show requested by the application configures the window.
    if (!event->spontaneous())
        viewWillAppear();
}

void OnboardingViewController::viewWillAppear()
{
    configureWindow();
}

void OnboardingViewController::configureWindow()
{
    // Yields the top-level widget that contains this one, or this widget itself when it is
    // top-level.
    QWidget *window = this->window();
    // Not in a window of its own.
    if (window == this)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags &= ~Qt::WindowMaximizeButtonHint;
    // Named explicitly: a plain window would get every button back.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint;
    // Leaves the window alone when its flags are right already, as on a second showing.
    if (flags != window->windowFlags()) {
        if (QWindow *handle = window->windowHandle()) {
            // The window is being shown: its hints change in place.
            window->overrideWindowFlags(flags);
            // overrideWindowFlags() changes only the widget's own record of the flags, so the
            // native window has to be told separately.
            handle->setFlags(flags);
        } else {
            // setWindowFlags() hides the widget it is called on, so it is kept for the case where
            // no native window exists yet.
            window->setWindowFlags(flags);
        }
    }
    window->setWindowTitle(QStringLiteral("Scrivo"));
}

void OnboardingViewController::finishOnboarding()
{
    // Closes only a surrounding window; a page widget that is itself top-level stays open.
    if (QWidget *window = this->window(); window != this)
        window->close();
    // Without an application delegate there is no menu to open, and the completion is not stored
    // either.
    AppDelegate *appDelegate = AppDelegate::shared();
    if (!appDelegate)
        return;
    appDelegate->statusBarController().toggleStatusMenu();
    // Stored last, after the window and the menu have been dealt with, so a failed write costs the
    // user nothing now and is only logged.
    if (!UserDefaults::standard().setBool(AppSettings::Keys::onboardingShown, true))
        qCWarning(lcApp, "Onboarding is done, but the settings file %s could not be written, so it will show again at "
                         "the next start.",
                  qPrintable(UserDefaults::standard().filePath()));
}
