# The logger tool: shows the program's log (everything written to its output and error
# streams) in a read-only editor. Its widget is built into the program; this module only
# names it.

tool_name = translate("ruvalogger", "Logger")
tool_summary = "Shows the program's log: its messages, warnings and errors."
