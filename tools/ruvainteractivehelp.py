# The interactive help tool: the signature, type and documentation of objects in the
# current shell, following completion lists and call tips. Its widget is built into the
# program; this module only names it.

tool_name = translate("ruvainteractivehelp", "Interactive help")
tool_summary = "Shows help on an object when using autocompletion."
