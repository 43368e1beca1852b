# The snippets tool: pieces of code kept as files in the user's snippets folder, inserted
# through "SNIP." completion or a trigger word in the editor. Its widget is built into the
# program; this module only names it.

tool_name = translate("ruvasnippets", "Snippets")
tool_summary = "Keeps snippets of code and inserts them in the editor (type SNIP. or a trigger word)."
