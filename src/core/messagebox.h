#pragma once
// The one way the program asks the user something: message boxes, choices among named
// buttons, file and folder dialogs and a line of text. Every question goes through a
// handler; the default shows the real modal dialog, tests install their own so that no test
// ever waits on a dialog.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ruva
{

struct Question {
    enum Kind { Message, Choice, OpenFile, OpenFiles, SaveFile, Folder, Text };
    Kind kind = Message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;         // message; for file dialogs the start folder or file; label for Text
    QString detailedText; // Message and Choice
    QString informativeText; // Choice: the line under the main text
    QString filter;       // file dialogs
    QString value;        // Text: the initial value
    QMessageBox::StandardButtons buttons = QMessageBox::Ok; // Message
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QStringList choices;  // Choice: button labels in order
    int defaultChoice = 0;
    int escapeChoice = -1;
};

struct Answer {
    // Message: the standard button pressed (Escape or closing gives the escape button).
    // Choice: the index of the button, or -1 when the box was closed without one.
    int button = QMessageBox::NoButton;
    // File dialogs: the chosen paths, empty when cancelled. Text: the entered text
    // (accepted says whether OK was pressed).
    QStringList files;
    QString text;
    bool accepted = false;
};

using QuestionHandler = std::function<Answer(QWidget *parent, const Question &)>;

namespace ask
{

QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                    const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                    const QString &detailedText = QString());
QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);

// A box with buttons of the given labels; returns the index pressed, or `escapeChoice` (or
// -1) when it was closed.
int choice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
           const QStringList &buttons, int defaultChoice = 0, int escapeChoice = -1,
           const QString &detailedText = QString(), const QString &informativeText = QString());

QString openFileName(QWidget *parent, const QString &title, const QString &start,
                     const QString &filter = QString());
QStringList openFileNames(QWidget *parent, const QString &title, const QString &start,
                          const QString &filter = QString());
QString saveFileName(QWidget *parent, const QString &title, const QString &start,
                     const QString &filter = QString());
QString folder(QWidget *parent, const QString &title, const QString &start);
// A line of text; `ok` tells whether the user accepted.
QString text(QWidget *parent, const QString &title, const QString &label,
             const QString &value = QString(), bool *ok = nullptr);

// Installs a handler for every question (null restores the real dialogs); returns the
// previous one.
QuestionHandler setHandler(QuestionHandler handler);

} // namespace ask
} // namespace ruva
