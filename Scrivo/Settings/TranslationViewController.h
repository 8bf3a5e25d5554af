#pragma once

#include "Settings/MySwiftUIView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class TranslationViewController;
}

// The translation window's content controller, laid out by
// TranslationViewController.ui: MySwiftUIView fills its hostingView.
class TranslationViewController : public QWidget
{
    Q_OBJECT

public:
    explicit TranslationViewController(QWidget *parent = nullptr);
    ~TranslationViewController() override;

    QWidget *hostingView() const { return m_hostingView; }
    MySwiftUIView *translationView() const { return m_translationView; }

    // Puts a new MySwiftUIView, with the panel open, edge to edge into hostingView.
    void embedTranslationView();

protected:
    void viewDidLoad();

private:
    std::unique_ptr<Ui::TranslationViewController> m_ui;
    QPointer<QWidget> m_hostingView;
    QPointer<MySwiftUIView> m_translationView;
};
