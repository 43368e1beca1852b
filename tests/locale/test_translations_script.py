"""The extraction of translatable texts that feeds lupdate: each way the program marks a
text must land in the right context, and texts that are not marked must not."""
import importlib.util
import os
import textwrap

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "translations.py")


@pytest.fixture
def script(tmp_path):
    spec = importlib.util.spec_from_file_location("translations", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    module.ROOT = str(tmp_path)
    (tmp_path / "src" / "core").mkdir(parents=True)
    return module, tmp_path


def extracted(module):
    return sorted((ctx, module.eval_literal('"' + "".join(l[1:-1] for l in lits) + '"'))
                  for ctx, lits in module.extract())


def test_every_marking_lands_in_its_context(script):
    module, root = script
    (root / "src" / "core" / "helpers.h").write_text("Translation menuTr(const char *text);\n")
    (root / "src" / "core" / "helpers.cpp").write_text(textwrap.dedent(r'''
        Translation menuTr(const char *text) { return translate("menu", QString::fromUtf8(text)); }
    '''))
    (root / "src" / "core" / "thing.cpp").write_text(textwrap.dedent(r'''
        namespace ruva {
        namespace {
        const char *const CONTEXT = "editor";
        QString tre(const char *text) { return QCoreApplication::translate(CONTEXT, text); }
        QString tr(const char *text) { return translate("dialog", QString::fromUtf8(text)); }
        const char *table[] = {QT_TRANSLATE_NOOP("menu", "From a table")};
        }
        void Thing::build()
        {
            addItem(menuTr("Open ::: Open a file."));
            auto option = [this](const char *text, int n) { addCheckItem(menuTr(text), n); };
            option("Wrap lines", 1);
            ask::warning(this, tre("Error"), translate("search", QStringLiteral("Two "
                                                                            "parts\n")));
            setTitle(tr("Local tr"));
            QCoreApplication::translate("menu", ("In parentheses"));
            // menuTr("In a comment") is not a text of the program
            log(QStringLiteral("Not marked"));
            other.menuTr("A member of something else");
        }
        }
    '''))
    (root / "src" / "core" / "widget.cpp").write_text(textwrap.dedent(r'''
        namespace ruva {
        Widget::Widget() { setText(tr("Class tr")); }
        QString label() { return Other::tr("Qualified tr"); }
        }
    '''))
    assert extracted(module) == [
        ("dialog", "Local tr"),
        ("editor", "Error"),
        ("menu", "From a table"),
        ("menu", "In parentheses"),
        ("menu", "Open ::: Open a file."),
        ("menu", "Wrap lines"),
        ("ruva::Other", "Qualified tr"),
        ("ruva::Widget", "Class tr"),
        ("search", "Two parts\n"),
    ]


def test_tool_descriptors_name_their_tools(script):
    module, root = script
    (root / "tools").mkdir()
    (root / "tools" / "ruvalogger.py").write_text('tool_name = translate("ruvalogger", "Logger")\n')
    assert extracted(module) == [("ruvalogger", "Logger")]
