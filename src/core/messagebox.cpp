/*
 * Sends every user question through one replaceable handler. Each public ask function fills a
 * Question, and askWith passes it to the installed handler when one is set, otherwise to showReal.
 * showReal opens the matching Qt dialog modally and packs the result into an Answer. The public
 * functions then return the field their kind fills, such as the first path or the button index.
 * messageBox only builds message and choice boxes, without showing them, with every label set to
 * plain text.
 */
#include "core/messagebox.h"
#include "core/messageboxwidget.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>

namespace ruva
{

namespace
{

// Blocks in exec() until the dialog closes; only the Answer fields of the question's kind are
// filled, and the others keep their defaults.
Answer showReal(QWidget *parent, const Question &q)
{
    Answer a;
    switch (q.kind) {
    case Question::Message: {
        const std::unique_ptr<QMessageBox> box = ask::messageBox(parent, q);
        // For a Message box, exec() returns the pressed standard button's value, which message()
        // casts back.
        a.button = box->exec();
        break;
    }
    case Question::Choice: {
        QList<QAbstractButton *> buttons;
        const std::unique_ptr<QMessageBox> box = ask::messageBox(parent, q, &buttons);
        box->exec();
        // The clicked button is mapped to its index in the order the labels were added; closing
        // without any of them gives -1, which then becomes escapeChoice (itself -1 by default).
        a.button = buttons.indexOf(box->clickedButton());
        if (a.button < 0)
            a.button = q.escapeChoice;
        break;
    }
    case Question::OpenFile: {
        // A cancelled dialog returns an empty string, so files stays empty instead of holding one
        // empty path.
        const QString f = QFileDialog::getOpenFileName(parent, q.title, q.text, q.filter);
        if (!f.isEmpty())
            a.files << f;
        break;
    }
    case Question::OpenFiles:
        a.files = QFileDialog::getOpenFileNames(parent, q.title, q.text, q.filter);
        break;
    case Question::SaveFile: {
        const QString f = QFileDialog::getSaveFileName(parent, q.title, q.text, q.filter);
        if (!f.isEmpty())
            a.files << f;
        break;
    }
    case Question::Folder: {
        const QString f = QFileDialog::getExistingDirectory(parent, q.title, q.text);
        if (!f.isEmpty())
            a.files << f;
        break;
    }
    case Question::Text: {
        // A dialog object rather than a static getter, so that its labels can be switched to plain
        // text before it shows.
        QInputDialog dialog(parent);
        dialog.setWindowTitle(q.title);
        dialog.setLabelText(q.text);
        dialog.setTextValue(q.value);
        for (QLabel *label : dialog.findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        a.accepted = dialog.exec() == QDialog::Accepted;
        if (a.accepted)
            a.text = dialog.textValue();
        break;
    }
    }
    return a;
}

// A function-local static; an empty function means no handler is installed.
QuestionHandler &handler()
{
    static QuestionHandler h;
    return h;
}

Answer askWith(QWidget *parent, const Question &q)
{
    // The handler answers in place of the dialog, so tests get answers without any window.
    if (handler())
        return handler()(parent, q);
    return showReal(parent, q);
}

// File dialogs carry their start folder or file in the question's text field.
Question fileQuestion(Question::Kind kind, const QString &title, const QString &start,
                      const QString &filter)
{
    Question q;
    q.kind = kind;
    q.title = title;
    q.text = start;
    q.filter = filter;
    return q;
}

} // namespace

namespace ask
{

std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const Question &q,
                                        QList<QAbstractButton *> *choiceButtons)
{
    const bool isChoice = q.kind == Question::Choice;
    // Choice boxes start with no standard buttons, so only the labelled ones appear; the text is
    // set only after the format is plain, so markup in it is not interpreted.
    auto box = std::make_unique<QMessageBox>(q.icon, q.title, QString(),
                                             isChoice ? QMessageBox::NoButton : q.buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(q.text);
    if (isChoice) {
        QList<QAbstractButton *> buttons;
        for (const QString &label : q.choices)
            buttons << box->addButton(label, QMessageBox::ActionRole);
        // Out-of-range indices are ignored, so the default defaultChoice of 0 with no labels sets
        // nothing; label buttons come from addButton as QPushButtons, so the cast yields a button.
        if (q.defaultChoice >= 0 && q.defaultChoice < buttons.size())
            box->setDefaultButton(qobject_cast<QPushButton *>(buttons[q.defaultChoice]));
        if (q.escapeChoice >= 0 && q.escapeChoice < buttons.size())
            box->setEscapeButton(buttons[q.escapeChoice]);
        if (!q.informativeText.isEmpty())
            box->setInformativeText(q.informativeText);
        if (choiceButtons)
            *choiceButtons = buttons;
    } else if (q.defaultButton != QMessageBox::NoButton) {
        box->setDefaultButton(q.defaultButton);
    }
    if (!q.detailedText.isEmpty())
        box->setDetailedText(q.detailedText);
    // The informative line has a label of its own that does not follow the box's format.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        // A label that shows a link does not open it on click.
        label->setOpenExternalLinks(false);
    }
    return box;
}

QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton,
                                    const QString &detailedText)
{
    Question q;
    q.kind = Question::Message;
    q.icon = icon;
    q.title = title;
    q.text = text;
    q.buttons = buttons;
    q.defaultButton = defaultButton;
    q.detailedText = detailedText;
    // The handler's int is cast back to a standard button; an Answer left at its default gives
    // NoButton.
    return static_cast<QMessageBox::StandardButton>(askWith(parent, q).button);
}

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text)
{
    return message(parent, QMessageBox::Information, title, text);
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text)
{
    return message(parent, QMessageBox::Warning, title, text);
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text)
{
    return message(parent, QMessageBox::Critical, title, text);
}

int choice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
           const QStringList &buttons, int defaultChoice, int escapeChoice,
           const QString &detailedText, const QString &informativeText)
{
    Question q;
    q.kind = Question::Choice;
    q.icon = icon;
    q.title = title;
    q.text = text;
    q.choices = buttons;
    q.defaultChoice = defaultChoice;
    q.escapeChoice = escapeChoice;
    q.detailedText = detailedText;
    q.informativeText = informativeText;
    return askWith(parent, q).button;
}

QString openFileName(QWidget *parent, const QString &title, const QString &start,
                     const QString &filter)
{
    // value(0) yields an empty string when the list is empty, as after a cancel.
    return askWith(parent, fileQuestion(Question::OpenFile, title, start, filter)).files.value(0);
}

QStringList openFileNames(QWidget *parent, const QString &title, const QString &start,
                          const QString &filter)
{
    return askWith(parent, fileQuestion(Question::OpenFiles, title, start, filter)).files;
}

QString saveFileName(QWidget *parent, const QString &title, const QString &start,
                     const QString &filter)
{
    return askWith(parent, fileQuestion(Question::SaveFile, title, start, filter)).files.value(0);
}

QString folder(QWidget *parent, const QString &title, const QString &start)
{
    return askWith(parent, fileQuestion(Question::Folder, title, start, QString())).files.value(0);
}

QString text(QWidget *parent, const QString &title, const QString &label, const QString &value,
             bool *ok)
{
    Question q;
    q.kind = Question::Text;
    q.title = title;
    q.text = label;
    q.value = value;
    const Answer a = askWith(parent, q);
    if (ok)
        *ok = a.accepted;
    // A rejected dialog gives an empty string, not the initial value.
    return a.accepted ? a.text : QString();
}

QuestionHandler setHandler(QuestionHandler h)
{
    // The old handler is moved out and returned, so a test can put it back; passing an empty
    // function brings back the real dialogs.
    QuestionHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

} // namespace ask
} // namespace ruva
