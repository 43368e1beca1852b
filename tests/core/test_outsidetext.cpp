// Outside text (file names, variable names, code) in message boxes and tooltips is shown as
// it is: never as markup, never as a link that the box would open.

#include "core/messageboxwidget.h"
#include "core/editor/editortabs.h"
#include "core/editor/fileitem.h"
#include "core/editor/filetabwidget.h"
#include "support/files.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "util/tooltiptext.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace ruva;

namespace
{

const QString Anchor = QStringLiteral("<a href=\"file:///etc\">notes.py</a>");

// What a tooltip shows for `tip`: Qt takes text that looks like markup as rich text.
QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

} // namespace

TEST(OutsideText, MessageBoxesShowItAsPlainText)
{
    ruva_test::app();
    for (const Question::Kind kind : {Question::Message, Question::Choice}) {
        Question q;
        q.kind = kind;
        q.title = QStringLiteral("Open file");
        q.text = QStringLiteral("File does not exist ") + Anchor;
        q.informativeText = Anchor;
        q.choices = QStringList{QStringLiteral("OK")};
        const auto box = ask::messageBox(nullptr, q);
        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            EXPECT_FALSE(label->openExternalLinks()) << label->text().toStdString();
            texts << label->text();
        }
        EXPECT_TRUE(texts.contains(q.text)) << texts.join('|').toStdString();
        if (kind == Question::Choice)
            EXPECT_TRUE(texts.contains(Anchor)) << texts.join('|').toStdString();
    }
}

TEST(OutsideText, ToolTipsShowItAsItIs)
{
    ruva_test::app();
    for (const QString &text :
         {Anchor, QStringLiteral("a &lt; b"), QStringLiteral("<b>x</b> & y"),
          QStringLiteral("def f(a,  b):\n    return a < b"), QStringLiteral("plain.py")}) {
        const QString tip = plainToolTip(text);
        EXPECT_EQ(shownToolTip(tip), text) << tip.toStdString();
    }
    EXPECT_TRUE(plainToolTip(QString()).isEmpty()); // no tooltip at all

    // The file tabs name the file in their tooltip.
    ruva_test::TempConfig config;
    QTemporaryDir dir;
    const QString file = dir.filePath("<a href=x>a.py");
    ASSERT_TRUE(ruva_test::writeFile(file, "x = 1\n"));
    EditorTabs tabs;
    ASSERT_NE(tabs.loadFile(file), nullptr);
    FileTabWidget *bar = tabs.tabs();
    int index = -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->getItemAt(i)->filename() == file)
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(shownToolTip(bar->tabToolTip(index)), file);
}
