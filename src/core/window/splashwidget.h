#pragma once
// The panel the main window shows while it builds itself: the logo beside a short
// text with the version.

#include <QWidget>

namespace ruva
{

class SplashWidget : public QWidget
{
    Q_OBJECT
public:
    // `distro` names a distribution the program came with; it is accepted and not shown.
    explicit SplashWidget(QWidget *parent = nullptr, const QString &distro = QString());

    // The rich text of the text panel.
    static QString text();
};

} // namespace ruva
