/*
 * Shows one settings page at a time in a container and fits the window to it. Showing the window
 * and clicking a tab item take the same path: move the highlight, detach the page in the
 * container, then make the new page if needed, embed it and record it in m_currentTab. Detaching
 * has to come before embedding, or two pages would share the layout. The resize follows on a later
 * pass of the event loop, when the page has been laid out.
 */
#include "ViewController.h"

#include "ui_MainWindowController.h"

#include "AppDelegate.h"
#include "Platform/Logging/LogCategories.h"
#include "Platform/Logging/StandardOutput.h"
#include "Settings/ClickGestureRecognizer.h"
#include "Settings/DVAboutTabViewController.h"
#include "Settings/DVGeneralTabViewController.h"
#include "Settings/DVShortcutTabViewController.h"
#include "Settings/FocusRing.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QScreen>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int iconSize = 24;

// Polishing applies the style and activating the layout refreshes its cached sizes, so the hint is
// current even for a page not yet shown. A widget with no layout may report (-1, -1), which
// becomes (0, 0) so that the later size sums hold.
QSize fittingSizeOf(QWidget *view)
{
    view->ensurePolished();
    if (QLayout *layout = view->layout())
        layout->activate();
    return view->sizeHint().expandedTo(QSize(0, 0));
}

void setBackground(QWidget *view, const QColor &color)
{
    // Without this a child widget does not paint its own Window colour, and the palette set below
    // would not show.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
}

}

ViewController::ViewController(Edition edition, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::MainWindowController>())
    , m_edition(edition)
{
    m_ui->setupUi(this);
    m_stackViewTabs = {m_ui->generalStackViewTab, m_ui->shortcutStackViewTab, m_ui->aboutStackViewTab};
    // The tab items take the keyboard (Tab, then Space or Enter), so they show when they have it.
    for (QWidget *item : std::as_const(m_stackViewTabs))
        new FocusRing(item);
    addTabClickRecognizers();
    applyTabIcons();
}

// Members are destroyed before the QWidget base. A page still in the container is therefore
// deleted by its unique_ptr and leaves its parent's child list before the base deletes the
// remaining children.
ViewController::~ViewController()
{
    qCDebug(lcApp, "ViewController deinit called");
}

QWidget *ViewController::headerBackgroundView() const { return m_ui->headerBackgroundView; }
QWidget *ViewController::generalStackViewTab() const { return m_ui->generalStackViewTab; }
QWidget *ViewController::shortcutStackViewTab() const { return m_ui->shortcutStackViewTab; }
QWidget *ViewController::aboutStackViewTab() const { return m_ui->aboutStackViewTab; }
QWidget *ViewController::tabDetailsContainerView() const { return m_ui->tabDetailsContainerView; }

void ViewController::applyTabIcons()
{
    const struct {
        QLabel *label;
        const char *themeName;
        QStyle::StandardPixmap fallback;
    } icons[] = {
        {m_ui->generalTabIcon, "preferences-system", QStyle::SP_ComputerIcon},
        {m_ui->shortcutTabIcon, "preferences-desktop-keyboard-shortcuts", QStyle::SP_FileDialogDetailedView},
        {m_ui->aboutTabIcon, "help-about", QStyle::SP_MessageBoxInformation},
    };
    for (const auto &icon : icons) {
        // The style's standard icon stands in where the icon theme lacks the name. The pixmap is
        // requested for the screen's pixel ratio: at 2, the 24 by 24 icon may have 48 by 48
        // pixels.
        const QIcon themed = QIcon::fromTheme(QLatin1String(icon.themeName), style()->standardIcon(icon.fallback));
        icon.label->setPixmap(themed.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    }
}

void ViewController::addTabClickRecognizers()
{
    connect(new ClickGestureRecognizer(m_ui->generalStackViewTab), &ClickGestureRecognizer::clicked, this,
            &ViewController::handleGeneralStackViewClick);
    connect(new ClickGestureRecognizer(m_ui->shortcutStackViewTab), &ClickGestureRecognizer::clicked, this,
            &ViewController::handleShortcutStackViewClick);
    connect(new ClickGestureRecognizer(m_ui->aboutStackViewTab), &ClickGestureRecognizer::clicked, this,
            &ViewController::handleAboutStackViewClick);
}

bool ViewController::isDarkAppearance() const
{
    // Qt has no appearance names: a dark window background is a dark appearance.
    return palette().color(QPalette::Window).lightness() < 128;
}

// The highlight contrasts with the window: at m_alpha 0.05 it is a 5 % veil of black on a light
// background, or of white on a dark one.
QColor ViewController::selectedTabColor() const
{
    QColor color = isDarkAppearance() ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(m_alpha);
    return color;
}

// The opposite choice to selectedTabColor: the header moves further towards the appearance, darker
// when dark and lighter when light.
QColor ViewController::headerBackgroundColor() const
{
    QColor color = isDarkAppearance() ? QColor(Qt::black) : QColor(Qt::white);
    color.setAlphaF(isDarkAppearance() ? 0.05 : 0.5);
    return color;
}

void ViewController::clearTabHighlights()
{
    for (QWidget *item : std::as_const(m_stackViewTabs))
        setBackground(item, Qt::transparent);
}

void ViewController::highlight(QWidget *tabItem)
{
    setBackground(tabItem, selectedTabColor());
}

void ViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (event->spontaneous())
        return;
    // The limits are reset before the tab is loaded, because resizeWindowToFit may have lowered
    // the minimum for a small screen at an earlier showing.
    configureWindow();
    loadInitialTab();
    setBackground(m_ui->headerBackgroundView, headerBackgroundColor());
}

void ViewController::configureWindow()
{
    QWidget *window = this->window();
    window->setMinimumSize(minimumContentSize);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->setWindowTitle(QStringLiteral("Scrivo"));
}

void ViewController::loadInitialTab()
{
    // Unlike the click handlers, this detaches the page even if the same tab is asked for, so each
    // new showing embeds and measures it again.
    removeTabContent();
    // The tab asked for when the window was opened; the popover asks for General.
    const DVTabs tab = AppDelegate::shared() ? AppDelegate::shared()->tabToLoad : DVTabs::General;
    clearTabHighlights();
    switch (tab) {
    case DVTabs::General:
        highlight(m_ui->generalStackViewTab);
        showGeneralTab();
        break;
    case DVTabs::ShortcutKeys:
        highlight(m_ui->shortcutStackViewTab);
        showShortcutTab();
        break;
    case DVTabs::About:
        highlight(m_ui->aboutStackViewTab);
        showAboutTab();
        break;
    }
}

void ViewController::handleGeneralStackViewClick()
{
    StandardOutput::printLine(QStringLiteral("General Stack view clicked!"));
    clearTabHighlights();
    highlight(m_ui->generalStackViewTab);
    // Clicking the tab already shown leaves its page in place and starts no resize. This relies on
    // loadInitialTab having run, since m_currentTab starts as General before a page exists.
    if (m_currentTab != DVTabs::General) {
        removeTabContent();
        showGeneralTab();
    }
}

void ViewController::handleShortcutStackViewClick()
{
    StandardOutput::printLine(QStringLiteral("Shortcut Stack view clicked!"));
    clearTabHighlights();
    highlight(m_ui->shortcutStackViewTab);
    if (m_currentTab != DVTabs::ShortcutKeys) {
        removeTabContent();
        showShortcutTab();
    }
}

void ViewController::handleAboutStackViewClick()
{
    clearTabHighlights();
    highlight(m_ui->aboutStackViewTab);
    if (m_currentTab != DVTabs::About) {
        removeTabContent();
        showAboutTab();
    }
}

// Expects an empty container. The page is made without a parent and belongs to the unique_ptr;
// embedding gives it a Qt parent only for as long as it is shown.
void ViewController::showGeneralTab()
{
    if (!m_generalVC)
        m_generalVC = std::make_unique<DVGeneralTabViewController>();
    embedTabContent(m_generalVC.get());
    m_currentTab = DVTabs::General;
}

void ViewController::showShortcutTab()
{
    if (!m_shortcutVC)
        m_shortcutVC = std::make_unique<DVShortcutTabViewController>();
    embedTabContent(m_shortcutVC.get());
    m_currentTab = DVTabs::ShortcutKeys;
}

void ViewController::showAboutTab()
{
    if (!m_aboutVC)
        m_aboutVC = std::make_unique<DVAboutTabViewController>(m_edition);
    embedTabContent(m_aboutVC.get());
    m_currentTab = DVTabs::About;
}

void ViewController::removeTabContent()
{
    QWidget *const views[] = {m_generalVC.get(), m_shortcutVC.get(), m_aboutVC.get()};
    for (QWidget *view : views) {
        // A page made earlier but not on show has no parent, so this picks out the embedded one.
        if (!view || view->parentWidget() != m_ui->tabDetailsContainerView)
            continue;
        // Leaving the layout does not change the parent. That is cleared separately below, and the
        // queued resize in embedTabContent tests it to see whether the page is still shown.
        m_ui->tabDetailsLayout->removeWidget(view);
        view->hide();
        // Out of the window, but kept with its state by this controller.
        view->setParent(nullptr);
    }
}

void ViewController::embedTabContent(QWidget *tabView)
{
    // Taken before addWidget, which makes the page a child of the container and puts its geometry
    // under the layout's control.
    const QSize initialSize = fittingSizeOf(tabView);
    m_ui->tabDetailsLayout->addWidget(tabView);
    tabView->show();
    // Measured again once the tab has been laid out inside the container.
    QPointer<ViewController> self(this);
    // The page may be destroyed before the timer fires; the pointer is then null and the resize is
    // skipped.
    QPointer<QWidget> tab(tabView);
    QTimer::singleShot(0, this, [self, tab, initialSize] {
        // A tab switched away from in the meantime no longer decides the size.
        if (self && tab && tab->parentWidget() == self->tabDetailsContainerView())
            self->resizeWindowToFit(tab, initialSize);
    });
}

QSize ViewController::fittedContentSize(QSize initialSize, QSize fittingSize, QSize chrome,
                                        const std::optional<QRect> &screenVisibleFrame)
{
    // For example, sizes of 600x300 and 580x420 give 600x420, and a chrome of 0x70 makes that
    // 600x490. A negative chrome counts as zero. With a free screen area of 600x400 the limit is
    // 540x360, which is the result although its width is below the minimum of 560.
    const int width = std::max(initialSize.width(), fittingSize.width());
    const int height = std::max(initialSize.height(), fittingSize.height());
    QSize wanted(std::max(width + std::max(chrome.width(), 0), minimumContentSize.width()),
                 std::max(height + std::max(chrome.height(), 0), minimumContentSize.height()));
    // After the minimum: on a small screen the screen wins.
    if (screenVisibleFrame) {
        wanted.setWidth(std::min(wanted.width(), int(screenVisibleFrame->width() * 0.9)));
        wanted.setHeight(std::min(wanted.height(), int(screenVisibleFrame->height() * 0.9)));
    }
    return wanted;
}

void ViewController::resizeWindowToFit(QWidget *tabView, QSize initialSize)
{
    QWidget *window = this->window();
    if (layout())
        layout()->activate();
    const QSize fitting = fittingSizeOf(tabView);
    // Everything around the container, such as the header. The layout is activated first so that
    // both sizes are current: 560x360 with a container of 560x290 gives 0x70.
    const QSize chrome = size() - m_ui->tabDetailsContainerView->size();

    // With no screen at all, visibleFrame stays empty and the size has no upper limit.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    std::optional<QRect> visibleFrame;
    if (screen)
        visibleFrame = screen->availableGeometry();
    // The minimum has to be set before the resize, which cannot go below it: for a wanted 540x360
    // the minimum width drops from 560 to 540, while for 600x490 it stays at 560x360.
    const QSize wanted = fittedContentSize(initialSize, fitting, chrome, visibleFrame);
    // A screen smaller than the minimum lowers the minimum with it.
    window->setMinimumSize(minimumContentSize.boundedTo(wanted));

    // In one step: resizing an X11 window stepwise makes it flicker. The
    // frame's top left corner stays, so the window grows or shrinks down and
    // to the right.
    window->resize(wanted);
}
