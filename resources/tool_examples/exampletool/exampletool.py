# An example of a tool added by a user: this descriptor names the tool, and the Qt plug-in
# library of the same name beside it (exampletool.so, built from exampletool.cpp) makes
# its widget. Copy both files into the "tools" folder of Ruva's data folder.

tool_name = "Example tool"
tool_summary = "A scratch pad, built as a plug-in to show how to add a compiled tool."
