#pragma once
// Scripted answers to the program's questions (message boxes, file dialogs): while an
// object lives, every question is recorded and answered from its queue in order; a
// question with no answer left fails the test and is answered as if the user escaped.

#include "core/messagebox.h"

#include <QList>

#include <deque>

namespace ruva_test
{

class DialogAnswers
{
public:
    DialogAnswers();
    ~DialogAnswers();
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    // Queue answers: a standard button, the index of a named button, paths, or text.
    DialogAnswers &button(QMessageBox::StandardButton b);
    DialogAnswers &choice(int index);
    DialogAnswers &files(const QStringList &paths);
    DialogAnswers &text(const QString &value, bool accepted = true);
    // Answer every further question with its default (no failure for unexpected ones).
    DialogAnswers &acceptDefaults();

    const QList<ruva::Question> &asked() const { return _asked; }
    int pending() const { return int(_answers.size()); }

private:
    ruva::Answer answer(const ruva::Question &q);

    std::deque<ruva::Answer> _answers;
    QList<ruva::Question> _asked;
    bool _defaults = false;
    ruva::QuestionHandler _previous;
};

} // namespace ruva_test
