#pragma once
// The About dialog: the logo and the program's name over tabs of information.

#include <QDialog>

class QTabWidget;

namespace ruva
{

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    // Adds a read-only tab holding `text` (HTML when `rich`); returns the text view.
    QWidget *addTab(const QString &title, const QString &text, bool rich = true);

    QTabWidget *tabs() const { return _tabs; }

    // The HTML of the "General" tab.
    static QString generalText();

private:
    QTabWidget *_tabs = nullptr;
};

} // namespace ruva
