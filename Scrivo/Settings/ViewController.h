#pragma once

#include "MenuBar/Edition.h"
#include "Settings/DVTabs.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

class DVAboutTabViewController;
class DVGeneralTabViewController;
class DVShortcutTabViewController;
namespace Ui {
class MainWindowController;
}

// The settings window's content: a header strip with one clickable item per
// tab above a container that holds the content of the tab shown. Tabs are
// made on first use and kept, so each keeps its state between showings; the
// window is resized to fit the tab it shows. Main thread only.
class ViewController : public QWidget
{
    Q_OBJECT

public:
    explicit ViewController(Edition edition, QWidget *parent = nullptr);
    ~ViewController() override;

    // The content area never gets smaller than this, unless the screen is.
    static constexpr QSize minimumContentSize{560, 360};
    // The window's content size for a tab: its fitting size before and after
    // embedding (the larger of each), plus the room the header takes, at
    // least minimumContentSize, and at most 90 % of the screen's free area.
    static QSize fittedContentSize(QSize initialSize, QSize fittingSize, QSize chrome,
                                   const std::optional<QRect> &screenVisibleFrame);

    DVTabs currentTab() const { return m_currentTab; }
    // The tab controllers made so far; null until their tab is first shown.
    DVGeneralTabViewController *generalVC() const { return m_generalVC.get(); }
    DVShortcutTabViewController *shortcutVC() const { return m_shortcutVC.get(); }
    DVAboutTabViewController *aboutVC() const { return m_aboutVC.get(); }

    QWidget *headerBackgroundView() const;
    QWidget *generalStackViewTab() const;
    QWidget *shortcutStackViewTab() const;
    QWidget *aboutStackViewTab() const;
    QWidget *tabDetailsContainerView() const;
    // The tab items, in the order General, Shortcuts, About.
    const QList<QWidget *> &stackViewTabs() const { return m_stackViewTabs; }

    QColor selectedTabColor() const;
    QColor headerBackgroundColor() const;

public slots:
    void handleGeneralStackViewClick();
    void handleShortcutStackViewClick();
    void handleAboutStackViewClick();

protected:
    // Every time the window comes on screen.
    void showEvent(QShowEvent *event) override;

private:
    void loadInitialTab();
    void addTabClickRecognizers();
    void clearTabHighlights();
    void highlight(QWidget *tabItem);
    void configureWindow();
    void removeTabContent();
    void showGeneralTab();
    void showShortcutTab();
    void showAboutTab();
    void showTab(DVTabs tab);
    void embedTabContent(QWidget *tabView);
    void resizeWindowToFit(QWidget *tabView, QSize initialSize);
    bool isDarkAppearance() const;
    void applyTabIcons();

    std::unique_ptr<Ui::MainWindowController> m_ui;
    Edition m_edition;
    std::unique_ptr<DVGeneralTabViewController> m_generalVC;
    std::unique_ptr<DVShortcutTabViewController> m_shortcutVC;
    std::unique_ptr<DVAboutTabViewController> m_aboutVC;
    // Opacity of the chosen tab item's highlight.
    double m_alpha = 0.05;
    DVTabs m_currentTab = DVTabs::General;
    QList<QWidget *> m_stackViewTabs;
};
