// Every road to copy, cut and paste ends in the smart operations: the standard keys on a
// shown text control and shell with no window shortcut to take them, Qt's standard context
// menu, and a call by name through the meta-object. QPlainTextEdit's own slots of the same
// names would copy the bare selection and paste into the console's output.

#include "core/editor/basetextctrl.h"
#include "core/shell/baseshell.h"

#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct Key {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const Key copyKeys[] = {{"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
                        {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier}};
const Key cutKeys[] = {{"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
                       {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier}};
const Key pasteKeys[] = {{"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
                         {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier}};

// Lines 1 and 2 indented by four; line 3 holds only the indentation to paste at.
const char *const source = "def f():\n    a = 1\n    b = 2\n    \n";
const char *const copiedLines = "    a = 1\n    b = 2";

class ClipboardRoutes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        editor = std::make_unique<ruva::BaseTextCtrl>(
            nullptr, QVariantMap{{QStringLiteral("parser"), QStringLiteral("python")}});
        editor->resize(600, 300);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    void TearDown() override
    {
        editor.reset();
        _config.reset();
    }

    int pos(int line, int column) const
    {
        return editor->document()->findBlockByNumber(line).position() + column;
    }
    // From the middle of line 1's indentation to the end of line 2.
    void selectFromIndentation()
    {
        editor->setPlainText(source);
        QTextCursor c = editor->textCursor();
        c.setPosition(pos(1, 2));
        c.setPosition(pos(2, 9), QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
        QApplication::clipboard()->clear();
    }
    void cursorAt(int line, int column)
    {
        QTextCursor c = editor->textCursor();
        c.setPosition(pos(line, column));
        editor->setTextCursor(c);
    }

    std::unique_ptr<ruva::BaseTextCtrl> editor;

private:
    std::unique_ptr<ruva_test::TempConfig> _config;
};

TEST_F(ClipboardRoutes, StandardKeysCopyCutAndPasteSmartly)
{
    for (const Key &k : copyKeys) {
        SCOPED_TRACE(k.name);
        selectFromIndentation();
        QTest::keyClick(editor.get(), k.key, k.modifiers);
        // The copy carries line 1's whole indentation.
        EXPECT_EQ(QApplication::clipboard()->text(), copiedLines);
        EXPECT_EQ(editor->toPlainText(), source);
    }
    for (const Key &k : cutKeys) {
        SCOPED_TRACE(k.name);
        selectFromIndentation();
        QTest::keyClick(editor.get(), k.key, k.modifiers);
        EXPECT_EQ(QApplication::clipboard()->text(), copiedLines);
        // Only what was selected goes: two spaces of line 1 stay.
        EXPECT_EQ(editor->toPlainText(), "def f():\n  \n    \n");
    }
    for (const Key &k : pasteKeys) {
        SCOPED_TRACE(k.name);
        editor->setPlainText(source);
        QApplication::clipboard()->setText(QStringLiteral("    a = 1\n    b = 2\n"));
        cursorAt(3, 4);
        QTest::keyClick(editor.get(), k.key, k.modifiers);
        // The indentation in front of the pasted lines was removed.
        EXPECT_EQ(editor->toPlainText(),
                  "def f():\n    a = 1\n    b = 2\n    a = 1\n    b = 2\n\n");
        EXPECT_EQ(editor->textCursor().position(), pos(5, 0));
    }
}

TEST_F(ClipboardRoutes, ReadOnlyControlCopiesButNeitherCutsNorPastes)
{
    selectFromIndentation();
    editor->setReadOnly(true);
    QTest::keyClick(editor.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    QTest::keyClick(editor.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), copiedLines);
    QTest::keyClick(editor.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), source);
}

TEST_F(ClipboardRoutes, StandardContextMenuAndCallsByNameReachTheSmartOperations)
{
    selectFromIndentation();
    std::unique_ptr<QMenu> menu(editor->createSmartContextMenu(QPoint(1, 1)));
    QAction *copy = nullptr;
    QAction *paste = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QLatin1String("edit-copy"))
            copy = a;
        if (a->objectName() == QLatin1String("edit-paste"))
            paste = a;
    }
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(paste, nullptr);
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), copiedLines);
    QApplication::clipboard()->setText(QStringLiteral("    x = 0\n    y = 1"));
    cursorAt(3, 4);
    paste->trigger();
    EXPECT_EQ(editor->document()->findBlockByNumber(3).text(), "    x = 0");

    // The Edit menu calls operations by name; the name must resolve to the override.
    selectFromIndentation();
    ASSERT_TRUE(QMetaObject::invokeMethod(editor.get(), "copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), copiedLines);
}

class ShellClipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruva_test::app();
        _config = std::make_unique<ruva_test::TempConfig>();
        shell = std::make_unique<ruva::BaseShell>();
        shell->resize(600, 300);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        shell->write("hello world\n");
        shell->write(">>> ", 2);
        QTest::keyClicks(shell.get(), "abc");
    }
    void TearDown() override
    {
        shell.reset();
        _config.reset();
    }
    void select(int anchor, int position)
    {
        QTextCursor c = shell->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        shell->setTextCursor(c);
    }

    std::unique_ptr<ruva::BaseShell> shell;

private:
    std::unique_ptr<ruva_test::TempConfig> _config;
};

// The console's rules hold whichever way the operation is reached: a cut in the output only
// copies, and a paste lands on the edit line.
TEST_F(ShellClipboard, KeysAndCallsByNameKeepTheOutputReadOnly)
{
    select(0, 5); // "hello"
    QTest::keyClick(shell.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    EXPECT_EQ(shell->outputText(), "hello world\n");

    select(6, 11); // "world"
    QTest::keyClick(shell.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "world");

    select(2, 2);
    QTest::keyClick(shell.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shell->editLineText(), "abcworld");
    EXPECT_EQ(shell->outputText(), "hello world\n");

    select(3, 3);
    QTest::keyClick(shell.get(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(shell->editLineText(), "abcworldworld");

    select(1, 1);
    ASSERT_TRUE(QMetaObject::invokeMethod(shell.get(), "paste"));
    EXPECT_EQ(shell->editLineText(), "abcworldworldworld");
    EXPECT_EQ(shell->outputText(), "hello world\n");
}

} // namespace
