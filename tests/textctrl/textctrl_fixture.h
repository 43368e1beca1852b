#pragma once
// A text control that records its introspection requests and can answer them like a kernel
// (following the contract: buffer first, then answer), a help tool registered with a real
// tool manager, and a configuration in a temporary folder.

#include "core/app.h"
#include "core/editor/basetextctrl.h"
#include "tools/toolmanager.h"
#include "util/config.h"

#include "support/shellsession.h"
#include "support/tempconfig.h"
#include "support/testapp.h"

#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace textctrl_test
{

class RecordingCtrl : public ruva::BaseTextCtrl
{
public:
    explicit RecordingCtrl(QWidget *parent = nullptr)
        : ruva::BaseTextCtrl(parent, {{QStringLiteral("parser"), QStringLiteral("python")}})
    {
    }

    std::vector<std::shared_ptr<ruva::CallTipObject>> callTips;
    std::vector<std::shared_ptr<ruva::AutoCompObject>> autoComps;
    // Times a request was not answered from the buffer (the kernel would be asked).
    int askedCallTip = 0;
    int askedAutoComp = 0;
    // When set, requests are answered at once with these.
    std::function<QString(const QString &name)> callTipAnswer;
    std::function<QStringList(const QString &name)> autoCompAnswer;

    void processCallTip(std::shared_ptr<ruva::CallTipObject> cto) override
    {
        callTips.push_back(cto);
        if (cto->tryUsingBuffer())
            return;
        ++askedCallTip;
        if (callTipAnswer)
            cto->finish(callTipAnswer(cto->name));
    }
    void processAutoComp(std::shared_ptr<ruva::AutoCompObject> aco) override
    {
        autoComps.push_back(aco);
        if (aco->tryUsingBuffer())
            return;
        ++askedAutoComp;
        if (autoCompAnswer) {
            aco->addNames(autoCompAnswer(aco->name));
            aco->finish();
        }
    }
    void clearRecords()
    {
        callTips.clear();
        autoComps.clear();
    }
    // Puts `text` in the control with the cursor at its end and introspects at once.
    void introspectText(const QString &text, bool advanced = false)
    {
        setPlainText(text);
        moveCursor(QTextCursor::End);
        clearRecords();
        introspect(true, false, advanced);
        introspectNow();
    }
};

// The interactive help tool as a real widget, recording what it is asked.
class HelpTool : public QWidget, public ruva::InteractiveHelpTool
{
public:
    struct Call {
        QString name;
        QString source;
        bool addToHistory;
    };
    std::vector<Call> fromExtension;
    std::vector<QString> objectNames;
    QTextEdit browserWidget;

    void setObjectName(const QString &name, bool addToHistory) override
    {
        EXPECT_TRUE(addToHistory);
        objectNames.push_back(name);
    }
    void helpFromExtension(const QString &name, const QString &source, bool addToHistory) override
    {
        fromExtension.push_back({name, source, addToHistory});
    }
    QTextEdit *browser() const override { return const_cast<QTextEdit *>(&browserWidget); }
};

// A tool manager holding hand-registered tools, the program's for the life of the scope.
class ToolScope
{
public:
    ToolScope() { ruva::app().toolHost.set(&registry); }
    ~ToolScope() { ruva::app().toolHost.clear(&registry); }
    ruva::tools::ToolManager registry;
};

// A real shell stack with one shell at its prompt: help needs a current shell.
class ShellScope
{
public:
    ShellScope() { EXPECT_NE(session.addReadyShell(), nullptr); }
    ruva_test::ShellSession session;
};

class TextCtrlTest : public ::testing::Test
{
protected:
    // Widgets of derived fixtures are members, so the application must come first.
    TextCtrlTest() { ruva_test::app(); }

    void SetUp() override
    {
        ruva_test::app();
        // The main window fills in the theme at start; here it is set by hand.
        setConfig("settings.theme", "default");
    }
    void setConfig(const char *path, kel::Value value)
    {
        ruva::config()->setPath(path, std::move(value));
    }
    ruva_test::TempConfig tempConfig;
};

} // namespace textctrl_test
