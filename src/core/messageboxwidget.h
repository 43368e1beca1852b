#pragma once
// The real message box behind the question seam (messagebox.h), built but not shown, so
// that tests can look at it without waiting on a modal dialog.

#include "core/messagebox.h"

#include <QList>

#include <memory>

class QAbstractButton;

namespace ruva::ask
{

// The box for a Message or Choice question (Choice: its buttons in order go to
// `choiceButtons`). All its texts are plain text: messages carry outside text such as file
// and variable names, which must not show as markup or as a link that the box opens.
std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const Question &q,
                                        QList<QAbstractButton *> *choiceButtons = nullptr);

} // namespace ruva::ask
