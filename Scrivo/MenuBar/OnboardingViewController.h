#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class GlobalShortcutRegistry;
class QLabel;
class QPushButton;
class QStackedWidget;
namespace Ui {
class OnboardingViewController;
}

// The onboarding pages of OnboardingViewController.ui: what Scrivo does, the
// capture shortcuts as they are stored, where the history is, and a last page
// whose button finishes onboarding. Main thread only.
class OnboardingViewController : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingViewController(GlobalShortcutRegistry &registry, QWidget *parent = nullptr);
    explicit OnboardingViewController(QWidget *parent = nullptr);
    ~OnboardingViewController() override;

    // An image of the first page.
    QPointer<QLabel> yoursScrivo;

    QStackedWidget *pageController() const;
    QPushButton *backButton() const;
    QPushButton *nextButton() const;
    QPushButton *finishButton() const;
    int currentPage() const;
    void showPage(int index);

    // Without a window's zoom button, titled "Scrivo".
    void configureWindow();

public slots:
    // The last page's button: closes the window, opens the popover and
    // records that the user has completed onboarding.
    void finishOnboarding();

protected:
    void showEvent(QShowEvent *event) override;
    void viewWillAppear();

private:
    void showShortcuts();
    void showHistoryPlace();
    QString shortcutText(const class HotKeyName &name) const;

    std::unique_ptr<Ui::OnboardingViewController> m_ui;
    GlobalShortcutRegistry &m_registry;
};
