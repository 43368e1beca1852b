# The command history tool: the commands typed in every shell, day by day, with a filter;
# a double click runs a command again. Its widget is built into the program; this module
# only names it.

tool_name = translate("ruvahistory", "History")
tool_summary = "Shows the command history of the shells; run, copy or delete old commands."
