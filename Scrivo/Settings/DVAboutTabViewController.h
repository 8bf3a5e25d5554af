#pragma once

#include "MenuBar/Edition.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;
class QMessageBox;
class QPushButton;
class SoftwareUpdateService;
namespace Ui {
class DVAboutTabViewController;
}

// The About tab: the version, a link that writes to support and, in the
// direct edition, "Check for Updates" in the top right corner.
class DVAboutTabViewController : public QWidget
{
    Q_OBJECT

public:
    explicit DVAboutTabViewController(Edition edition, QWidget *parent = nullptr);
    DVAboutTabViewController(Edition edition, SoftwareUpdateService &updates, QWidget *parent = nullptr);
    ~DVAboutTabViewController() override;

    // The button sits this far from the top and trailing edges.
    static constexpr int checkForUpdatesTopMargin = 16;
    static constexpr int checkForUpdatesTrailingMargin = 20;

    QLabel *versionString() const;
    QPushButton *supportButton() const;
    QPushButton *checkForUpdatesButton() const { return m_checkForUpdatesButton; }
    QString supportMailID() const { return m_supportMailID; }

    // mailto: the address, with the subject and body of a support query.
    static QUrl supportMailURL(const QString &address);

public slots:
    void checkForUpdates();
    void supportButtonTapped();

protected:
    // Every time the tab comes on screen.
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showVersionAndSupportAddress();
    void addCheckForUpdatesButton();
    void placeCheckForUpdatesButton();

    std::unique_ptr<Ui::DVAboutTabViewController> m_ui;
    SoftwareUpdateService &m_updates;
    Edition m_edition;
    QString m_supportMailID;
    QPushButton *m_checkForUpdatesButton = nullptr;
    QPointer<QMessageBox> m_mailError;
};
