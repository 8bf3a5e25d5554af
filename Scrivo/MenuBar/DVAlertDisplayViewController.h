#pragma once

#include "MenuBar/CopyAlertNotifiaction.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class QLabel;
namespace Ui {
class DVAlertDisplayViewController;
}

// The floating notice's content: an image, a heading and a subtitle, laid out
// by DVAlertDisplayViewController.ui.
class DVAlertDisplayViewController : public QWidget
{
    Q_OBJECT

public:
    explicit DVAlertDisplayViewController(QWidget *parent = nullptr);
    ~DVAlertDisplayViewController() override;

    // Fills image, heading and subtitle, in that order.
    void configure(const CopyAlertNotifiaction &kind);

    static QPixmap image(const CopyAlertNotifiaction &kind);
    // What a screen reader says for the image; empty for the plain resource images.
    static QString imageDescription(const CopyAlertNotifiaction &kind);
    static QString headingText(const CopyAlertNotifiaction &kind);
    static QString subtitle(const CopyAlertNotifiaction &kind);

    QLabel *imageView() const;
    QLabel *heading() const;
    QLabel *subTitle() const;

private:
    std::unique_ptr<Ui::DVAlertDisplayViewController> m_ui;
};
