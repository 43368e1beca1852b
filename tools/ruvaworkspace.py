# The workspace tool: the current shell's variables with type, size or shape and a short
# value, refreshed at every prompt. Its widget is built into the program; this module only
# names it.

tool_name = translate("ruvaworkspace", "Workspace")
tool_summary = "Lists the variables of the current shell; double click looks inside a value."
