# The source structure tool: the classes, functions, methods, imports, cells and to-do
# comments of the current editor as a tree that follows the cursor. Its widget is built
# into the program; this module only names it.

tool_name = translate("ruvasourcestructure", "Source structure")
tool_summary = "Shows the structure of your source code."
