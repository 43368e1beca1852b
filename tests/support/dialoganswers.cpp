/*
 * Installs a question handler for the object's lifetime that records each question and answers it
 * from a first-in, first-out queue of scripted answers. When the queue is empty, it answers with
 * the question's default after acceptDefaults(). Otherwise it reports a test failure and answers
 * as an escape would. The builder methods each append one answer and return the object, so calls
 * chain. The destructor puts back the handler that was active before construction.
 */
#include "support/dialoganswers.h"

#include <gtest/gtest.h>

namespace ruva_test
{

DialogAnswers::DialogAnswers()
{
    // setHandler hands back the handler it replaces; the destructor restores it, so nested objects
    // unwind in order.
    _previous = ruva::ask::setHandler(
        [this](QWidget *, const ruva::Question &q) { return answer(q); });
}

DialogAnswers::~DialogAnswers()
{
    ruva::ask::setHandler(std::move(_previous));
}

DialogAnswers &DialogAnswers::button(QMessageBox::StandardButton b)
{
    ruva::Answer a;
    a.button = b;
    _answers.push_back(a);
    return *this;
}

DialogAnswers &DialogAnswers::choice(int index)
{
    ruva::Answer a;
    // The index goes into the button field, which answer() also uses for Choice questions.
    a.button = index;
    _answers.push_back(a);
    return *this;
}

DialogAnswers &DialogAnswers::files(const QStringList &paths)
{
    ruva::Answer a;
    a.files = paths;
    _answers.push_back(a);
    return *this;
}

DialogAnswers &DialogAnswers::text(const QString &value, bool accepted)
{
    ruva::Answer a;
    a.text = value;
    a.accepted = accepted;
    _answers.push_back(a);
    return *this;
}

DialogAnswers &DialogAnswers::acceptDefaults()
{
    _defaults = true;
    return *this;
}

ruva::Answer DialogAnswers::answer(const ruva::Question &q)
{
    // Every question is recorded, whether it is answered from the queue, by default or as
    // unexpected.
    _asked << q;
    if (!_answers.empty()) {
        ruva::Answer a = _answers.front();
        _answers.pop_front();
        return a;
    }
    ruva::Answer a;
    if (_defaults) {
        // For example, a Choice with defaultChoice 2 gets button 2, and a Message whose default is
        // NoButton gets Ok.
        a.button = q.kind == ruva::Question::Choice ? q.defaultChoice : int(q.defaultButton);
        if (q.kind == ruva::Question::Message && q.defaultButton == QMessageBox::NoButton)
            a.button = QMessageBox::Ok;
        return a;
    }
    // ADD_FAILURE marks the test failed but returns, so the program still gets an answer and can
    // go on.
    ADD_FAILURE() << "Unexpected question: " << q.title.toStdString() << ": "
                  << q.text.toStdString();
    a.button = q.kind == ruva::Question::Choice ? q.escapeChoice : int(QMessageBox::Cancel);
    return a;
}

} // namespace ruva_test
